// The 200 × 100 picture a location message carries: the map tiles around the point, cut to size, with a pin
// and the place's name. Tiles come from the configured tile source; when none can be drawn (offline, refused,
// or a source that does not allow its tiles on a canvas) the picture is a plain grid that still names the place.
const SNAPSHOT_WIDTH = 200;
const SNAPSHOT_HEIGHT = 100;
const SNAPSHOT_ZOOM = 16;
const TILE = 256;
const TILE_WAIT_MS = 8000;

interface PlacedTile {
  url: string;
  /** Where the tile's top left corner goes on the snapshot. */
  left: number;
  top: number;
}

/** The point in pixels of the whole world at a zoom level (Web Mercator, as the tile sources cut it). */
export function worldPixel(point: { lat: number; lng: number }, zoom: number): { x: number; y: number } {
  const size = TILE * 2 ** zoom;
  const lat = Math.max(-85.05112878, Math.min(85.05112878, point.lat));
  const sin = Math.sin((lat * Math.PI) / 180);
  return {
    x: ((point.lng + 180) / 360) * size,
    y: (0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI)) * size,
  };
}

/** The tiles that cover a width × height picture centred on the point, with their places on it. */
export function tilesAround(
  template: string,
  point: { lat: number; lng: number },
  zoom = SNAPSHOT_ZOOM,
  width = SNAPSHOT_WIDTH,
  height = SNAPSHOT_HEIGHT,
): PlacedTile[] {
  const count = 2 ** zoom;
  const centre = worldPixel(point, zoom);
  const left = centre.x - width / 2;
  const top = centre.y - height / 2;
  const tiles: PlacedTile[] = [];
  for (let ty = Math.floor(top / TILE); ty <= Math.floor((top + height - 1) / TILE); ty++) {
    if (ty < 0 || ty >= count) continue;
    for (let tx = Math.floor(left / TILE); tx <= Math.floor((left + width - 1) / TILE); tx++) {
      const x = ((tx % count) + count) % count;
      const url = template.replace('{s}', 'a').replace('{z}', String(zoom)).replace('{x}', String(x)).replace('{y}', String(ty));
      tiles.push({ url, left: Math.round(tx * TILE - left), top: Math.round(ty * TILE - top) });
    }
  }
  return tiles;
}

function loadTile(url: string): Promise<HTMLImageElement | null> {
  return new Promise((resolve) => {
    const img = new Image();
    const timer = setTimeout(() => resolve(null), TILE_WAIT_MS);
    img.crossOrigin = 'anonymous';
    img.onload = () => {
      clearTimeout(timer);
      resolve(img);
    };
    img.onerror = () => {
      clearTimeout(timer);
      resolve(null);
    };
    img.src = url;
  });
}

function drawGrid(ctx: CanvasRenderingContext2D) {
  ctx.fillStyle = '#eef3e6';
  ctx.fillRect(0, 0, SNAPSHOT_WIDTH, SNAPSHOT_HEIGHT);
  ctx.strokeStyle = '#d5dccb';
  for (let x = 0; x <= SNAPSHOT_WIDTH; x += 20) ctx.strokeRect(x, 0, 0.5, SNAPSHOT_HEIGHT);
  for (let y = 0; y <= SNAPSHOT_HEIGHT; y += 20) ctx.strokeRect(0, y, SNAPSHOT_WIDTH, 0.5);
}

function drawPinAndName(ctx: CanvasRenderingContext2D, name: string, point: { lat: number; lng: number }) {
  ctx.fillStyle = '#e5483f';
  ctx.beginPath();
  ctx.arc(100, 36, 10, Math.PI, 0);
  ctx.lineTo(100, 50);
  ctx.closePath();
  ctx.fill();
  ctx.fillStyle = '#fff';
  ctx.beginPath();
  ctx.arc(100, 36, 4, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = 'rgba(255, 255, 255, 0.85)';
  ctx.fillRect(0, 66, SNAPSHOT_WIDTH, 34);
  ctx.fillStyle = '#333';
  ctx.font = '12px sans-serif';
  ctx.textAlign = 'center';
  ctx.fillText(Array.from(name).slice(0, 16).join(''), 100, 80);
  ctx.fillStyle = '#777';
  ctx.font = '10px sans-serif';
  ctx.fillText(`${point.lat.toFixed(5)}, ${point.lng.toFixed(5)}`, 100, 94);
}

function render(name: string, point: { lat: number; lng: number }, tiles: Array<{ img: HTMLImageElement; at: PlacedTile }>): string {
  const canvas = document.createElement('canvas');
  canvas.width = SNAPSHOT_WIDTH;
  canvas.height = SNAPSHOT_HEIGHT;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法绘制地图');
  drawGrid(ctx);
  for (const { img, at } of tiles) ctx.drawImage(img, at.left, at.top, TILE, TILE);
  drawPinAndName(ctx, name, point);
  return canvas.toDataURL('image/jpeg', 0.9);
}

/** The snapshot as a JPEG data address: the map from `tileTemplate` when its tiles can be drawn, else the grid. */
export async function drawLocationSnapshot(name: string, point: { lat: number; lng: number }, tileTemplate = ''): Promise<string> {
  const placed = tileTemplate ? tilesAround(tileTemplate, point) : [];
  const loaded = await Promise.all(placed.map(async (at) => ({ img: await loadTile(at.url), at })));
  const tiles = loaded.filter((t): t is { img: HTMLImageElement; at: PlacedTile } => t.img !== null);
  try {
    return render(name, point, tiles);
  } catch (error) {
    // A tile without permission to be read back leaves the canvas unreadable: draw the grid instead.
    if (!tiles.length) throw error;
    return render(name, point, []);
  }
}

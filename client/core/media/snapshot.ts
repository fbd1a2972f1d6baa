// The 200 × 100 picture a location message carries: drawn here (a grid, a pin and the place's name) rather
// than cut from a map provider's tiles, so no outside server is needed to send a location.
export const SNAPSHOT_WIDTH = 200;
export const SNAPSHOT_HEIGHT = 100;

export function drawLocationSnapshot(name: string, point: { lat: number; lng: number }): string {
  const canvas = document.createElement('canvas');
  canvas.width = SNAPSHOT_WIDTH;
  canvas.height = SNAPSHOT_HEIGHT;
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法绘制地图');
  ctx.fillStyle = '#eef3e6';
  ctx.fillRect(0, 0, SNAPSHOT_WIDTH, SNAPSHOT_HEIGHT);
  ctx.strokeStyle = '#d5dccb';
  for (let x = 0; x <= SNAPSHOT_WIDTH; x += 20) ctx.strokeRect(x, 0, 0.5, SNAPSHOT_HEIGHT);
  for (let y = 0; y <= SNAPSHOT_HEIGHT; y += 20) ctx.strokeRect(0, y, SNAPSHOT_WIDTH, 0.5);
  ctx.fillStyle = '#e5483f';
  ctx.beginPath();
  ctx.arc(100, 40, 10, Math.PI, 0);
  ctx.lineTo(100, 62);
  ctx.closePath();
  ctx.fill();
  ctx.fillStyle = '#fff';
  ctx.beginPath();
  ctx.arc(100, 40, 4, 0, Math.PI * 2);
  ctx.fill();
  ctx.fillStyle = '#333';
  ctx.font = '12px sans-serif';
  ctx.textAlign = 'center';
  ctx.fillText(name.slice(0, 16), 100, 80);
  ctx.fillStyle = '#777';
  ctx.font = '10px sans-serif';
  ctx.fillText(`${point.lat.toFixed(5)}, ${point.lng.toFixed(5)}`, 100, 94);
  return canvas.toDataURL('image/jpeg', 0.9);
}

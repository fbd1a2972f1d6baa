// What the user draws over the capture, in canvas pixels, and how each mark is painted.

export interface Point {
  x: number;
  y: number;
}

export type Annotation =
  | { kind: 'rect' | 'ellipse' | 'arrow'; start: Point; end: Point; lineWidth?: number }
  | { kind: 'pen'; points: Point[]; lineWidth?: number }
  | { kind: 'mosaic'; start: Point; end: Point }
  | { kind: 'text'; text: string; at: Point; size: number }
  | { kind: 'emoji'; at: Point; size: number };

export type ToolMode = 'select' | 'rect' | 'ellipse' | 'emoji' | 'arrow' | 'pen' | 'mosaic' | 'text';

const MARK_COLOUR = '#f5222d';
export const EMOJI = '\u{1F600}';
const TEXT_FONTS = '"PingFang SC", "Microsoft YaHei", sans-serif';
const EMOJI_FONTS = '"Segoe UI Emoji", "Apple Color Emoji", sans-serif';
const MOSAIC_BLOCK = 10;

/** The part of `CanvasRenderingContext2D` the painter uses, so tests can record the calls. */
export type Painter = Pick<
  CanvasRenderingContext2D,
  | 'save' | 'restore' | 'beginPath' | 'moveTo' | 'lineTo' | 'closePath' | 'stroke' | 'fill' | 'strokeRect'
  | 'ellipse' | 'fillText' | 'drawImage'
  | 'strokeStyle' | 'fillStyle' | 'lineWidth' | 'lineCap' | 'lineJoin' | 'font' | 'textBaseline' | 'imageSmoothingEnabled'
>;

/** Makes the small canvas a mosaic is shrunk into (a seam for tests). */
type ScratchCanvas = (width: number, height: number) => { canvas: CanvasImageSource; context: Pick<CanvasRenderingContext2D, 'drawImage'> } | null;

function box(start: Point, end: Point) {
  return { x: Math.min(start.x, end.x), y: Math.min(start.y, end.y), w: Math.abs(end.x - start.x), h: Math.abs(end.y - start.y) };
}

/** A finished stroke is kept when it has a shape: two pen points, or an end more than 2 pixels from its start. */
export function isWorthKeeping(a: Annotation): boolean {
  if (a.kind === 'pen') return a.points.length > 1;
  if (a.kind === 'text' || a.kind === 'emoji') return true;
  return Math.abs(a.end.x - a.start.x) > 2 || Math.abs(a.end.y - a.start.y) > 2;
}

/** The two back corners of an arrow's head at `end`. */
export function arrowHead(start: Point, end: Point, lineWidth: number): [Point, Point] {
  const angle = Math.atan2(end.y - start.y, end.x - start.x);
  const side = Math.max(10, 4 * lineWidth);
  const corner = (turn: number) => ({
    x: end.x - side * Math.cos(angle + turn),
    y: end.y - side * Math.sin(angle + turn),
  });
  return [corner(-Math.PI / 7), corner(Math.PI / 7)];
}

export function paintAnnotation(ctx: Painter, a: Annotation, capture: CanvasImageSource, scratch: ScratchCanvas): void {
  ctx.save();
  ctx.strokeStyle = MARK_COLOUR;
  ctx.fillStyle = MARK_COLOUR;
  ctx.lineWidth = 'lineWidth' in a && a.lineWidth ? a.lineWidth : 3;
  ctx.lineCap = 'round';
  ctx.lineJoin = 'round';
  switch (a.kind) {
    case 'rect': {
      const b = box(a.start, a.end);
      ctx.strokeRect(b.x, b.y, b.w, b.h);
      break;
    }
    case 'ellipse': {
      const b = box(a.start, a.end);
      ctx.beginPath();
      ctx.ellipse(b.x + b.w / 2, b.y + b.h / 2, b.w / 2, b.h / 2, 0, 0, Math.PI * 2);
      ctx.stroke();
      break;
    }
    case 'arrow': {
      ctx.beginPath();
      ctx.moveTo(a.start.x, a.start.y);
      ctx.lineTo(a.end.x, a.end.y);
      ctx.stroke();
      const [left, right] = arrowHead(a.start, a.end, ctx.lineWidth);
      ctx.beginPath();
      ctx.moveTo(a.end.x, a.end.y);
      ctx.lineTo(left.x, left.y);
      ctx.lineTo(right.x, right.y);
      ctx.closePath();
      ctx.fill();
      break;
    }
    case 'pen': {
      if (a.points.length < 2) break;
      ctx.beginPath();
      ctx.moveTo(a.points[0].x, a.points[0].y);
      for (const p of a.points.slice(1)) ctx.lineTo(p.x, p.y);
      ctx.stroke();
      break;
    }
    case 'mosaic':
      paintMosaic(ctx, box(a.start, a.end), capture, scratch);
      break;
    case 'text':
      ctx.font = `600 ${a.size}px ${TEXT_FONTS}`;
      ctx.textBaseline = 'top';
      ctx.fillText(a.text, a.at.x, a.at.y);
      break;
    case 'emoji':
      ctx.font = `${a.size}px ${EMOJI_FONTS}`;
      ctx.textBaseline = 'top';
      ctx.fillText(EMOJI, a.at.x, a.at.y);
      break;
  }
  ctx.restore();
}

// Pixelated from the capture itself, so marks drawn earlier do not bleed into the blocks.
function paintMosaic(ctx: Painter, b: { x: number; y: number; w: number; h: number }, capture: CanvasImageSource, scratch: ScratchCanvas) {
  if (b.w < 2 || b.h < 2) return;
  const sw = Math.max(1, Math.floor(b.w / MOSAIC_BLOCK));
  const sh = Math.max(1, Math.floor(b.h / MOSAIC_BLOCK));
  const small = scratch(sw, sh);
  if (!small) return;
  small.context.drawImage(capture, b.x, b.y, b.w, b.h, 0, 0, sw, sh);
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(small.canvas, 0, 0, sw, sh, b.x, b.y, b.w, b.h);
}

export function browserScratch(width: number, height: number) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  return context ? { canvas, context } : null;
}

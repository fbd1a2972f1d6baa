import { describe, expect, it, vi } from 'vitest';
import { arrowHead, isWorthKeeping, paintAnnotation, type Annotation, type Painter } from './annotations';

function recorder() {
  const calls: string[] = [];
  const ctx = new Proxy({} as Record<string, unknown>, {
    get: (target, key: string) => (key in target ? target[key] : (...args: unknown[]) => void calls.push(`${key}(${args.join(',')})`)),
    set: (target, key: string, value) => ((target[key] = value), true),
  });
  return { ctx: ctx as unknown as Painter, calls };
}

const capture = {} as CanvasImageSource;

describe('keeping a finished stroke', () => {
  it.each<[string, Annotation, boolean]>([
    ['an arrow within 2 pixels', { kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 12, y: 8 } }, false],
    ['an arrow 3 pixels long', { kind: 'arrow', start: { x: 10, y: 10 }, end: { x: 10, y: 13 } }, true],
    ['a rectangle', { kind: 'rect', start: { x: 0, y: 0 }, end: { x: 40, y: 1 } }, true],
    ['a one-point pen stroke', { kind: 'pen', points: [{ x: 1, y: 1 }] }, false],
    ['a two-point pen stroke', { kind: 'pen', points: [{ x: 1, y: 1 }, { x: 1, y: 1 }] }, true],
  ])('%s', (_, annotation, kept) => {
    expect(isWorthKeeping(annotation)).toBe(kept);
  });
});

describe('painting', () => {
  it('gives an arrow a head of max(10, 4 × width) at ±π/7 from the line', () => {
    const [a, b] = arrowHead({ x: 0, y: 0 }, { x: 100, y: 0 }, 4);
    const side = 16;
    expect(a.x).toBeCloseTo(100 - side * Math.cos(Math.PI / 7));
    expect(a.y).toBeCloseTo(side * Math.sin(Math.PI / 7));
    expect(b.y).toBeCloseTo(-a.y);
    const [thin] = arrowHead({ x: 0, y: 0 }, { x: 0, y: 50 }, 1);
    expect(Math.hypot(thin.x, thin.y - 50)).toBeCloseTo(10);
  });

  it('pixelates a mosaic from the capture in blocks of about 10 pixels, and skips one under 2 pixels', () => {
    const small = { drawImage: vi.fn() };
    const scratch = vi.fn(() => ({ canvas: 'small' as unknown as CanvasImageSource, context: small }));
    const { ctx, calls } = recorder();
    paintAnnotation(ctx, { kind: 'mosaic', start: { x: 125, y: 60 }, end: { x: 20, y: 10 } }, capture, scratch);
    expect(scratch).toHaveBeenCalledWith(10, 5);
    expect(small.drawImage).toHaveBeenCalledWith(capture, 20, 10, 105, 50, 0, 0, 10, 5);
    expect(calls).toContain('drawImage(small,0,0,10,5,20,10,105,50)');
    expect((ctx as unknown as { imageSmoothingEnabled: boolean }).imageSmoothingEnabled).toBe(false);

    scratch.mockClear();
    paintAnnotation(ctx, { kind: 'mosaic', start: { x: 0, y: 0 }, end: { x: 1, y: 80 } }, capture, scratch);
    expect(scratch).not.toHaveBeenCalled();
  });

  it('writes text in red, weight 600, from the top', () => {
    const { ctx, calls } = recorder();
    paintAnnotation(ctx, { kind: 'text', text: '看这里', at: { x: 5, y: 6 }, size: 40 }, capture, () => null);
    const c = ctx as unknown as Record<string, unknown>;
    expect(c.fillStyle).toBe('#f5222d');
    expect(c.font).toMatch(/^600 40px "PingFang SC"/);
    expect(c.textBaseline).toBe('top');
    expect(calls).toContain('fillText(看这里,5,6)');
  });
});

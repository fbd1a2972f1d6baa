import { describe, expect, it, vi } from 'vitest';
import { useAnnotationInput } from './annotation-input';

const press = () => ({ preventDefault: vi.fn() }) as unknown as MouseEvent;

describe('marking up', () => {
  function marks(scale = 2) {
    const redraw = vi.fn();
    return { m: useAnnotationInput({ scale: () => scale, redraw }), redraw };
  }

  it('keeps a dragged shape in capture pixels and drops a click without a drag', () => {
    const { m, redraw } = marks();
    m.chooseTool('rect');
    m.press({ x: 10, y: 10 }, press());
    expect(m.follow({ x: 40, y: 30 })).toBe(true);
    m.release();
    m.press({ x: 50, y: 50 }, press());
    m.release();
    expect(m.annotations.value).toEqual([{ kind: 'rect', start: { x: 20, y: 20 }, end: { x: 80, y: 60 }, lineWidth: 6 }]);
    expect(redraw).toHaveBeenCalled();
    m.undo();
    expect(m.annotations.value).toEqual([]);
  });

  it('shows the stroke being drawn last, and choosing a tool again goes back to selecting', () => {
    const { m } = marks(1);
    m.chooseTool('emoji');
    m.press({ x: 5, y: 5 }, press());
    m.chooseTool('pen');
    m.press({ x: 1, y: 1 }, press());
    m.follow({ x: 2, y: 2 });
    expect(m.shown().map((a) => a.kind)).toEqual(['emoji', 'pen']);
    m.release();
    m.chooseTool('pen');
    expect(m.mode.value).toBe('select');
  });

  it.each([
    ['Enter keeps the typed text', true, '  你好 & +  ', [{ kind: 'text', text: '你好 & +', at: { x: 20, y: 40 }, size: 40 }]],
    ['Esc drops it', false, '你好', []],
    ['blank text leaves no mark', true, '   ', []],
  ])('%s', (_, keep, typed, expected) => {
    const { m } = marks();
    m.chooseTool('text');
    m.press({ x: 10, y: 20 }, press());
    expect(m.text).toMatchObject({ active: true, left: 10, top: 20 });
    m.text.value = typed;
    m.closeText(keep);
    expect(m.text.active).toBe(false);
    expect(m.annotations.value).toEqual(expected);
  });
});

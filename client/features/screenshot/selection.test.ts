import { describe, expect, it } from 'vitest';
import { useSelection } from './selection';

const bounds = () => ({ width: 800, height: 600 });

describe('the selection', () => {
  it('is drawn by a drag, moved from inside, resized by a handle and kept inside the window', () => {
    const s = useSelection(bounds);
    s.press({ x: 100, y: 100 });
    s.follow({ x: 300, y: 220 });
    s.release();
    expect(s.selected.value).toEqual({ x: 100, y: 100, w: 200, h: 120 });
    expect(s.label.value?.text).toBe('200 × 120');

    s.press({ x: 150, y: 150 });
    s.follow({ x: 1000, y: 150 });
    s.release();
    expect(s.selected.value).toEqual({ x: 600, y: 100, w: 200, h: 120 });

    s.pressHandle('w');
    s.follow({ x: 500, y: 0 });
    s.release();
    expect(s.selected.value).toEqual({ x: 500, y: 100, w: 300, h: 120 });
  });

  it('leaves nothing after a click outside it, and ignores the pointer when not dragged', () => {
    const s = useSelection(bounds);
    s.press({ x: 100, y: 100 });
    s.follow({ x: 300, y: 220 });
    s.release();
    s.press({ x: 500, y: 500 });
    s.release();
    expect(s.selected.value).toBeNull();
    expect(s.follow({ x: 10, y: 10 })).toBe(false);
  });
});

import { describe, expect, it } from 'vitest';
import { canvasRect, isSelection, moveSelection, resizeSelection, sizeLabel, spanSelection, toolbarPosition } from './geometry';

const screen = { width: 1000, height: 600 };

describe('selection', () => {
  it.each([
    ['a click without movement', { x: 100, y: 100 }, false],
    ['5 × 100', { x: 105, y: 200 }, false],
    ['6 × 6', { x: 106, y: 106 }, true],
    ['dragged up and left', { x: 40, y: 30 }, true],
  ])('%s', (_, point, exists) => {
    expect(isSelection(spanSelection({ x: 100, y: 100 }, point, screen))).toBe(exists);
  });

  it('stays inside the screen while drawn and moved', () => {
    expect(spanSelection({ x: 900, y: 500 }, { x: 1400, y: -50 }, screen)).toEqual({ x: 900, y: 0, w: 100, h: 500 });
    const from = { x: 100, y: 100, w: 200, h: 100 };
    expect(moveSelection(from, { x: 2000, y: -300 }, screen)).toEqual({ x: 800, y: 0, w: 200, h: 100 });
    expect(moveSelection(from, { x: 50, y: 20 }, screen)).toEqual({ x: 150, y: 120, w: 200, h: 100 });
  });

  it.each([
    ['w pulls the left edge', 'w', { x: 50, y: 0 }, { x: 50, y: 100, w: 250, h: 100 }],
    ['w stops 6 left of the right edge', 'w', { x: 500, y: 0 }, { x: 294, y: 100, w: 6, h: 100 }],
    ['w stops at the screen', 'w', { x: -30, y: 0 }, { x: 0, y: 100, w: 300, h: 100 }],
    ['e keeps at least 6', 'e', { x: 0, y: 0 }, { x: 100, y: 100, w: 6, h: 100 }],
    ['e stops at the screen', 'e', { x: 5000, y: 0 }, { x: 100, y: 100, w: 900, h: 100 }],
    ['nw moves both edges', 'nw', { x: 90, y: 80 }, { x: 90, y: 80, w: 210, h: 120 }],
    ['s stops at the screen', 's', { x: 0, y: 900 }, { x: 100, y: 100, w: 200, h: 500 }],
  ] as const)('resize: %s', (_, handle, point, expected) => {
    expect(resizeSelection({ x: 100, y: 100, w: 200, h: 100 }, handle, point, screen)).toEqual(expected);
  });
});

describe('tool bar and size label', () => {
  it.each([
    ['under the right end', { x: 500, y: 100, w: 300, h: 100 }, { left: 396, top: 212 }],
    ['never left of 6', { x: 10, y: 100, w: 100, h: 100 }, { left: 6, top: 212 }],
    ['never past the right side', { x: 700, y: 100, w: 300, h: 100 }, { left: 590, top: 212 }],
    ['above when there is no room below', { x: 500, y: 300, w: 300, h: 250 }, { left: 396, top: 240 }],
    ['not above the screen', { x: 500, y: 20, w: 300, h: 560 }, { left: 396, top: 6 }],
  ])('%s', (_, selection, expected) => {
    expect(toolbarPosition(selection, screen)).toEqual(expected);
  });

  it('sits above the selection, or inside it at the top of the screen', () => {
    expect(sizeLabel({ x: 50, y: 100, w: 120.4, h: 80 })).toEqual({ left: 52, top: 76, text: '120 × 80' });
    expect(sizeLabel({ x: 50, y: 20, w: 10, h: 10 }).top).toBe(26);
  });
});

it('crops in canvas pixels, at least one pixel', () => {
  expect(canvasRect({ x: 10.3, y: 20, w: 100, h: 0.2 }, 2)).toEqual({ x: 21, y: 40, w: 200, h: 1 });
});

import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
// @ts-expect-error the generator is a plain Node script without type declarations
import { cppSource, outputs, typescriptSource } from '../../../proto/generate-codes.mjs';
import { Action, ActionRange, ActionSet, Format } from './codes';
import { inActionRange } from './action-range';

describe('the codes generated from proto/codes.json', () => {
  it.each([
    ['client', outputs.typescript, typescriptSource],
    ['devserver', outputs.cpp, cppSource],
  ])('the %s copy is current (run node proto/generate-codes.mjs)', (_side, path, generate) => {
    expect(readFileSync(path, 'utf8')).toBe(generate());
  });

  it('names every code once', () => {
    const named: string[] = Object.values(Action);
    expect(new Set(named).size).toBe(named.length);
    for (const set of Object.values(ActionSet)) expect(new Set(set).size).toBe(set.length);
    expect(new Set(Object.values(Format)).size).toBe(Object.values(Format).length);
  });

  it.each([
    ['109', ActionRange.Contacts, true],
    ['99', ActionRange.Contacts, false],
    ['1000', ActionRange.Contacts, false],
    ['200', ActionRange.Contacts, false],
    [998, ActionRange.Calls, true],
    ['999', ActionRange.Calls, false],
  ])('%s in %o is %s: compared as text of the same length', (action, range, inside) => {
    expect(inActionRange(action, range)).toBe(inside);
  });
});

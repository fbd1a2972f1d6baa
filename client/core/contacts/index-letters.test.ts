import { describe, expect, it } from 'vitest';
import { groupByLetter, indexLetter } from './index-letters';

describe('index letters', () => {
  it.each([
    ['林晓', 'l'],
    ['陈默', 'c'],
    ['曾小贤', 'z'], // read as a surname
    ['Zoe', 'z'],
    ['zack', 'z'],
    ['1号机', '1'],
    ['...Amy', 'a'],
    ['😀王芳', 'w'],
    ['!!!', ''],
    ['', ''],
  ])('%s -> %s', (text, letter) => {
    expect(indexLetter(text)).toBe(letter);
  });

  it('groups by the remark name, drops the user, sorts groups and keeps unmapped names under an empty heading', () => {
    const people = [
      { id: 1, name: '我自己' },
      { id: 2, name: 'zed' },
      { id: 3, name: '陈默', alias: '老陈' },
      { id: 4, name: 'Zoe' },
      { id: 5, name: '李雷' },
      { id: 6, name: '#' },
      { id: 7, name: '9号' },
    ];
    const groups = groupByLetter(people, 1);
    expect(groups.map((g) => g.letter)).toEqual(['', '9', 'l', 'z']);
    expect(groups.find((g) => g.letter === 'l')!.people.map((p) => p.id).sort()).toEqual([3, 5]);
    expect(groups.find((g) => g.letter === 'z')!.people.map((p) => p.id).sort()).toEqual([2, 4]);
    expect(groups.flatMap((g) => g.people).some((p) => p.id === 1)).toBe(false);
  });
});

// The alphabetical index of people lists (friends, member pickers): each person's letter is the first
// character of their display text that maps to one (a Chinese character to the initial of its Mandarin
// reading, a Latin letter or digit to itself); people are grouped by letter.
import { pinyin } from 'pinyin-pro';

interface Indexed {
  id: number | string;
  name?: string;
  alias?: string;
}

interface LetterGroup<T> {
  /** Lower-case letter or digit; empty for people whose name maps to nothing. */
  letter: string;
  people: T[];
}

export const displayText = (p: Indexed) => String(p.alias || p.name || '');

const HAN = /\p{Script=Han}/u;
const LATIN_OR_DIGIT = /[A-Z0-9]/;

/** The index letter of a display text; a name is read as one, so a surname gets its surname reading. */
export function indexLetter(text: string): string {
  const upper = String(text ?? '').toUpperCase();
  const chars = [...upper];
  const initials = chars.some((c) => HAN.test(c))
    ? pinyin(upper, { pattern: 'first', toneType: 'none', type: 'array', surname: 'head' })
    : chars;
  for (let i = 0; i < chars.length; i++) {
    const c = chars[i];
    if (LATIN_OR_DIGIT.test(c)) return c.toLowerCase();
    if (HAN.test(c)) {
      const initial = String(initials[i] ?? '').charAt(0);
      if (/[a-z]/i.test(initial)) return initial.toLowerCase();
    }
  }
  return '';
}

const compare = (a: string, b: string) => a.localeCompare(b, 'zh-CN');

/** Drops the user, orders the rest by display text, groups them by letter and orders the groups by letter. */
export function groupByLetter<T extends Indexed>(people: readonly T[], userId?: number | string): Array<LetterGroup<T>> {
  const others = people.filter((p) => userId === undefined || String(p.id) !== String(userId));
  const sorted = [...others].sort((a, b) => compare(displayText(a), displayText(b)));
  const groups = new Map<string, T[]>();
  for (const person of sorted) {
    const letter = indexLetter(displayText(person));
    const group = groups.get(letter);
    if (group) group.push(person);
    else groups.set(letter, [person]);
  }
  return [...groups.entries()].sort(([a], [b]) => compare(a, b)).map(([letter, list]) => ({ letter, people: list }));
}

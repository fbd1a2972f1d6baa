// How message text is cut into the keys of the word index, and how a searched text is turned into key ranges.
//
// Chinese, Japanese and Korean script is written without spaces: a run of it is keyed by its character
// bigrams, plus its last character alone. Other letters and digits form words, case kept (the search is
// case-sensitive); a word is keyed by every suffix of two characters or more, cut to SUFFIX_CHARS, so a text
// typed from anywhere inside a word is found by a prefix range. A single letter narrows nothing worth an index
// key: a search of only such letters reads every row. Everything else separates.
//
// Whenever a message's content holds the searched text, every range of `searchRanges(text)` meets one of the
// message's keys. For most texts the keys only narrow and the exact test on the content decides; for a text
// that is one key or key prefix by itself (`keysDecide`) meeting the range is the same as holding the text.

const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]/u;
const WORD = /[\p{L}\p{N}\p{M}]/u;
/** Longest key kept for a word suffix; a longer searched word is looked up by its first SUFFIX_CHARS. */
const SUFFIX_CHARS = 8;

type Run = { cjk: boolean; chars: string[] };

function runs(text: string): Run[] {
  const out: Run[] = [];
  let current: Run | null = null;
  for (const ch of text) {
    const cjk = CJK.test(ch);
    if (!cjk && !WORD.test(ch)) {
      current = null;
      continue;
    }
    if (!current || current.cjk !== cjk) out.push((current = { cjk, chars: [] }));
    current.chars.push(ch);
  }
  return out;
}

/** The index keys of a message's content, each once. */
export function contentWords(content: unknown): string[] {
  if (typeof content !== 'string' || !content) return [];
  const keys = new Set<string>();
  for (const { cjk, chars } of runs(content)) {
    if (cjk) {
      for (let i = 0; i + 1 < chars.length; i++) keys.add(chars[i] + chars[i + 1]);
      keys.add(chars[chars.length - 1]);
    } else {
      for (let i = 0; i + 1 < chars.length; i++) keys.add(chars.slice(i, i + SUFFIX_CHARS).join(''));
    }
  }
  return [...keys];
}

/** A key or a key prefix to look up. */
export interface SearchRange {
  key: string;
  prefix: boolean;
}

/**
 * The ranges a message must meet to possibly hold `text`; empty when the text has no letter, digit or CJK
 * character (it can only be found by reading every row).
 */
export function searchRanges(text: string): SearchRange[] {
  const ranges = new Map<string, SearchRange>();
  const add = (key: string, prefix: boolean) => ranges.set(`${prefix ? '>' : '='}${key}`, { key, prefix });
  for (const { cjk, chars } of runs(text)) {
    if (!cjk) {
      if (chars.length > 1) add(chars.slice(0, SUFFIX_CHARS).join(''), true);
    }
    else if (chars.length === 1) add(chars[0], true);
    else for (let i = 0; i + 1 < chars.length; i++) add(chars[i] + chars[i + 1], false);
  }
  return [...ranges.values()];
}

/**
 * Whether meeting the one range of `text` is the same as holding it: a text of one or two CJK characters (a
 * bigram key, or a character that starts a key or ends a run), or a word of 2 to SUFFIX_CHARS letters and digits
 * (the start of a suffix key), with nothing else around.
 */
export function keysDecide(text: string): boolean {
  const found = runs(text);
  if (found.length !== 1 || found[0].chars.join('') !== text) return false;
  const { cjk, chars } = found[0];
  return cjk ? chars.length <= 2 : chars.length >= 2 && chars.length <= SUFFIX_CHARS;
}

import { describe, expect, it } from 'vitest';
import { changeChunks, chunkEntries, CHUNK_ENTRIES, packChunk, type MessageKey, type PostingChunk, type TermChange } from './word-postings';
import { termChanges } from './word-merge';

const key = (id: number, sender = id % 3): MessageKey => ({ id, type: id % 2 ? 'chat' : 'group', sender, receiver: 1 });
const range = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const change = (add: number[], remove: number[] = []): TermChange => ({ remove: new Set(remove), add: new Map(add.map((id) => [id, key(id)])) });

/** Stores the chunks as the fold does: puts replace, drops delete. */
function store(chunks: PostingChunk[], out: { put: PostingChunk[]; drop: number[] }): PostingChunk[] {
  const byFrom = new Map(chunks.map((c) => [c.from, c]));
  for (const from of out.drop) byFrom.delete(from);
  for (const c of out.put) byFrom.set(c.from, c);
  return [...byFrom.values()].sort((a, b) => a.from - b.from);
}
const idsOf = (chunks: PostingChunk[]) => chunks.flatMap((c) => chunkEntries(c).map((e) => e.id));

describe('key chunks', () => {
  it('keep each message with its conversation, in row order', () => {
    const entries = [key(3, 900_001), key(7), key(8), key(120_000)];
    expect(chunkEntries(packChunk('t', -Infinity, entries))).toEqual(entries);
  });

  it('split when full, take old row ids into the chunk that covers them, drop emptied chunks', () => {
    let chunks = store([], changeChunks('t', [], change(range(1, CHUNK_ENTRIES + 10))));
    expect(chunks.map((c) => [c.from, c.gaps.length])).toEqual([[-Infinity, CHUNK_ENTRIES], [CHUNK_ENTRIES + 1, 10]]);
    // An appended row id rewrites only the last chunk.
    const appended = changeChunks('t', chunks.slice(1), change([CHUNK_ENTRIES + 50]));
    expect(appended.put.map((c) => c.from)).toEqual([CHUNK_ENTRIES + 1]);
    chunks = store(chunks, appended);
    // A change to an old message (recalled: it loses the key; edited: it gains one) rewrites the chunk holding it.
    const old = changeChunks('t', chunks.slice(0, 1), change([], [5]));
    expect(old.put.map((c) => c.from)).toEqual([-Infinity]);
    chunks = store(chunks, old);
    expect(idsOf(chunks)).toEqual([...range(1, 4), ...range(6, CHUNK_ENTRIES + 10), CHUNK_ENTRIES + 50]);
    // Every row id of the last chunk gone: the chunk goes.
    const emptied = changeChunks('t', chunks.slice(1), change([], [...range(CHUNK_ENTRIES + 1, CHUNK_ENTRIES + 10), CHUNK_ENTRIES + 50]));
    expect(emptied).toEqual({ put: [], drop: [CHUNK_ENTRIES + 1] });
  });

  it('start a first chunk for row ids below every stored chunk, and keep a message once', () => {
    const stored = [packChunk('t', 100, [key(100), key(150)])];
    const out = changeChunks('t', stored, change([5, 150]));
    expect(out.put.map((c) => [c.from, chunkEntries(c).map((e) => e.id)])).toEqual([[-Infinity, [5]], [100, [100, 150]]]);
  });
});

describe('folding the log', () => {
  it('takes away every key a message had along the way and gives it the keys of its last change', () => {
    const terms = termChanges([
      { ...key(1), words: ['ab', 'cd'], was: [] },
      { ...key(1), words: ['cd', 'ef'], was: ['ab', 'cd'] },
      { ...key(2), words: [], was: ['ab'] },
    ]);
    const plain = Object.fromEntries([...terms].map(([t, c]) => [t, { remove: [...c.remove], add: [...c.add.keys()] }]));
    expect(plain).toEqual({
      ab: { remove: [1, 2], add: [] },
      cd: { remove: [1], add: [1] },
      ef: { remove: [], add: [1] },
    });
  });
});

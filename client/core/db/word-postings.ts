// The stored form of the word index: for each key, the messages holding it (row id and conversation) in row id
// order, packed into chunk rows of up to CHUNK_ENTRIES messages, so a search reads a few rows per key rather
// than one per message.
//
// A chunk is keyed [term, from] and holds the term's messages with row ids from `from` up to the next chunk's
// `from`; the term's first chunk starts at -Infinity. Chunks of a term never overlap, so a change to one message
// rewrites one chunk, and reading a term's chunks in key order gives its messages in row id order. Row ids are
// stored as gaps and conversations as indexes into the chunk's own list: small numbers take little room in a
// stored value.

/** A message as the index knows it: its row id and its conversation. */
export interface MessageKey {
  id: number;
  type: string;
  sender: number;
  receiver: number;
}

export interface PostingChunk {
  term: string;
  from: number;
  /** Row ids ascending, each as its gap to the one before (the first as itself). */
  gaps: number[];
  /** Per row id, which conversation of `parties` it belongs to. */
  at: number[];
  /** Conversations: type, sender, receiver, one after another. */
  parties: Array<string | number>;
}

/** Large enough that a frequent key needs few rows, small enough that a row stays well below 64 KiB. */
export const CHUNK_ENTRIES = 1024;

/** What changes for one term: messages that lose it, and messages that have it now (with their conversation). */
export interface TermChange {
  remove: Set<number>;
  add: Map<number, MessageKey>;
}

export function chunkEntries(chunk: PostingChunk): MessageKey[] {
  const { gaps, at, parties } = chunk;
  const out: MessageKey[] = new Array(gaps.length);
  let id = 0;
  for (let i = 0; i < gaps.length; i++) {
    id += gaps[i];
    const p = at[i] * 3;
    out[i] = { id, type: parties[p] as string, sender: parties[p + 1] as number, receiver: parties[p + 2] as number };
  }
  return out;
}

export function packChunk(term: string, from: number, entries: readonly MessageKey[]): PostingChunk {
  const gaps: number[] = [];
  const at: number[] = [];
  const parties: Array<string | number> = [];
  const seen = new Map<string, number>();
  let last = 0;
  for (const e of entries) {
    gaps.push(e.id - last);
    last = e.id;
    const party = `${e.type}\u0000${e.sender}\u0000${e.receiver}`;
    let p = seen.get(party);
    if (p === undefined) {
      p = seen.size;
      seen.set(party, p);
      parties.push(e.type, e.sender, e.receiver);
    }
    at.push(p);
  }
  return { term, from, gaps, at, parties };
}

/**
 * Applies a term's change to its stored chunks. `read` holds, in key order, every chunk whose range meets a
 * changed row id (for ids below the term's first chunk none needs to exist). Returns the chunks to put and the
 * `from` of the stored chunks to delete; chunks without a change are left alone.
 */
export function changeChunks(term: string, read: readonly PostingChunk[], change: TermChange): { put: PostingChunk[]; drop: number[] } {
  const changed = [...new Set([...change.remove, ...change.add.keys()])].sort((a, b) => a - b);
  const sections = read.map((c) => ({ from: c.from, stored: c as PostingChunk | null, touched: false, added: [] as MessageKey[] }));
  if (!sections.length || sections[0].from > changed[0]) {
    sections.unshift({ from: -Infinity, stored: null, touched: false, added: [] });
  }
  for (const id of changed) {
    let s = sections.length - 1;
    while (sections[s].from > id) s--;
    sections[s].touched = true;
    const added = change.add.get(id);
    if (added) sections[s].added.push(added);
  }
  const put: PostingChunk[] = [];
  const drop: number[] = [];
  for (const s of sections) {
    if (!s.touched) continue;
    const kept = s.stored ? chunkEntries(s.stored).filter((e) => !change.remove.has(e.id) && !change.add.has(e.id)) : [];
    const entries = [...kept, ...s.added].sort((a, b) => a.id - b.id);
    if (!entries.length) {
      if (s.stored) drop.push(s.from);
      continue;
    }
    for (let i = 0; i < entries.length; i += CHUNK_ENTRIES) {
      put.push(packChunk(term, i === 0 ? s.from : entries[i].id, entries.slice(i, i + CHUNK_ENTRIES)));
    }
  }
  return { put, drop };
}

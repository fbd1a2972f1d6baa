// The quick switcher's search: every conversation, friend, group and service account the user can open, found
// by name, remark name, the initials or full pinyin of either, or phone number. Conversations come first (in
// list order), then friends, groups and service accounts; a party listed twice is kept once, as found first.
import { pinyin } from 'pinyin-pro';

export type TargetKind = 'chat' | 'group' | 'official' | 'system';

export interface SwitchTarget {
  kind: TargetKind;
  id: number;
  /** The chat route's action: "0" chat, "3" group, "2" system, "200" service account. */
  action: string;
  title: string;
  /** What the entry is: 会话, 好友, 群组, 服务号. */
  label: string;
  /** Lower-case texts the query is matched against. */
  keys: string[];
}

export interface Party {
  id: number | string;
  name?: unknown;
  alias?: unknown;
  telephone?: unknown;
}

const ACTION: Record<TargetKind, string> = { chat: '0', group: '3', system: '2', official: '200' };

const squeeze = (s: string) => s.replace(/\s+/g, '').toLowerCase();

/** The texts a name is found by: itself, its initials and its full pinyin (Chinese characters only). */
export function nameKeys(name: unknown): string[] {
  const text = String(name ?? '').trim();
  if (!text) return [];
  const keys = [text.toLowerCase()];
  if (/\p{Script=Han}/u.test(text)) {
    keys.push(squeeze(pinyin(text, { pattern: 'first', toneType: 'none', type: 'array', nonZh: 'consecutive' }).join('')));
    keys.push(squeeze(pinyin(text, { toneType: 'none', type: 'array', nonZh: 'consecutive' }).join('')));
  }
  return keys;
}

/** A phone number is found by its digits, with or without the country prefix. */
function phoneKeys(phone: unknown): string[] {
  const digits = String(phone ?? '').replace(/\D/g, '');
  if (!digits) return [];
  return digits.startsWith('86') && digits.length === 13 ? [digits, digits.slice(2)] : [digits];
}

export function target(kind: TargetKind, party: Party, label: string, extra?: Party): SwitchTarget {
  const title = String(party.alias || party.name || extra?.alias || extra?.name || (kind === 'system' ? '系统通知' : ''));
  const keys = [party, extra]
    .filter((p): p is Party => !!p)
    .flatMap((p) => [...nameKeys(p.name), ...nameKeys(p.alias), ...phoneKeys(p.telephone)]);
  if (kind === 'system') keys.push(...nameKeys('系统通知'));
  return { kind, id: Number(party.id), action: ACTION[kind], title, label, keys: [...new Set(keys)] };
}

const MAX_RESULTS = 50;

/**
 * The targets that match the query, best first: a key that starts with the query before one that only contains
 * it, otherwise in the given order. An empty query lists the first targets as given (the recent conversations).
 */
export function findTargets(targets: readonly SwitchTarget[], query: string, limit = MAX_RESULTS): SwitchTarget[] {
  const seen = new Set<string>();
  const unique = targets.filter((t) => {
    const key = `${t.kind}:${t.id}`;
    if (!Number.isFinite(t.id) || seen.has(key)) return false;
    seen.add(key);
    return true;
  });
  const q = squeeze(String(query ?? ''));
  if (!q) return unique.slice(0, limit);
  const ranked: Array<{ t: SwitchTarget; rank: number; at: number }> = [];
  unique.forEach((t, at) => {
    const keys = t.keys.map(squeeze);
    if (keys.some((k) => k.startsWith(q))) ranked.push({ t, rank: 0, at });
    else if (keys.some((k) => k.includes(q))) ranked.push({ t, rank: 1, at });
  });
  return ranked
    .sort((a, b) => a.rank - b.rank || a.at - b.at)
    .slice(0, limit)
    .map((r) => r.t);
}

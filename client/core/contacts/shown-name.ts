// The one rule for the name a person is shown under, wherever they appear: the remark the user gave them,
// then (in a group) their nickname in that group, then their own name.

/** Person id (as text) to a name. */
export type NameMap = Readonly<Record<string, string | undefined>>;

/** Group id (as text) to that group's nicknames. */
export type GroupNicknames = Readonly<Record<string, NameMap | undefined>>;

// A remark or nickname of only spaces was never meant as one.
const given = (value: unknown) => (typeof value === 'string' && value.trim() ? value : '');

/**
 * The shown name of person `id` whose own name is `name`. `nicknames` are the nicknames of the group the
 * person is shown in (none outside groups).
 */
export function shownName(id: unknown, name: unknown, remarks: NameMap = {}, nicknames: NameMap = {}): string {
  const key = String(id ?? '');
  return given(remarks[key]) || given(nicknames[key]) || (name === undefined || name === null ? '' : String(name));
}

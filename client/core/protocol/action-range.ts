// Range tests over action codes. The server sends one- or three-digit codes, so a code lies in a range when it
// has the range's length and falls between its ends as text ("109" lies between "100" and "199").
interface ActionCodeRange {
  from: string;
  to: string;
}

export function inActionRange(action: string | number, range: ActionCodeRange): boolean {
  const a = String(action);
  return a.length === range.from.length && a >= range.from && a <= range.to;
}

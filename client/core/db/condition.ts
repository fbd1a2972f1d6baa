// The store's condition language, turned into a disjunction of conjunctions of simple clauses.
//
//   {a: 1, b: {'<': 5}}           a = 1 AND b < 5
//   {a: 1, or: {b: 2, c: 3}}      (a = 1) OR (b = 2 AND c = 3)
//   [X, Y]                        X AND Y
//   [X, {or: Y}]                  X OR Y    (an element that is only an `or` joins what came before by OR)
//   [X, [Y, {or: Z}]]             X AND (Y OR Z)   (a nested list is a parenthesised group)
//
// Operators: `in` (list), `like` (% = any text, case-insensitive), "!=", "<", ">", "<=", ">=".

type Operator = 'eq' | 'in' | 'like' | '!=' | '<' | '>' | '<=' | '>=';

export interface Clause {
  column: string;
  op: Operator;
  value: any;
}

export type Conjunction = Clause[];
/** OR of ANDs. `[[]]` matches every row; `[]` matches none. */
export type Dnf = Conjunction[];

type ConditionObject = { [column: string]: unknown; or?: Condition };
export type Condition = ConditionObject | Condition[];

const OPERATORS = new Set(['in', 'like', '!=', '<', '>', '<=', '>=']);

class ConditionError extends Error {}

const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  !!v && typeof v === 'object' && !Array.isArray(v) && Object.getPrototypeOf(v) === Object.prototype;

/** "Messages.timestamp" and "timestamp" name the same column of the table being read. */
export const bareColumn = (name: string) => name.slice(name.lastIndexOf('.') + 1);

function clausesOf(column: string, value: unknown): Clause[] {
  const col = bareColumn(column);
  if (Array.isArray(value)) return [{ column: col, op: 'in', value }];
  if (!isPlainObject(value)) return [{ column: col, op: 'eq', value }];
  const keys = Object.keys(value);
  if (!keys.length) throw new ConditionError(`条件 ${column} 没有运算符`);
  return keys.map((op) => {
    if (!OPERATORS.has(op)) throw new ConditionError(`未知的条件运算符：${op}`);
    const operand = value[op];
    if (op === 'in' && !Array.isArray(operand)) throw new ConditionError(`条件 ${column} 的 in 需要列表`);
    if (op === 'like' && typeof operand !== 'string') throw new ConditionError(`条件 ${column} 的 like 需要文本`);
    return { column: col, op: op as Operator, value: operand };
  });
}

const and = (a: Dnf, b: Dnf): Dnf => a.flatMap((x) => b.map((y) => [...x, ...y]));

function objectToDnf(obj: Record<string, unknown>): Dnf {
  const conj: Conjunction = [];
  for (const [column, value] of Object.entries(obj)) {
    if (column !== 'or') conj.push(...clausesOf(column, value));
  }
  if (obj.or === undefined) return [conj];
  const alternative = toDnf(obj.or as Condition);
  return conj.length ? [conj, ...alternative] : alternative;
}

function listToDnf(list: unknown[]): Dnf {
  let result: Dnf | null = null;
  for (const element of list) {
    if (isPlainObject(element) && Object.keys(element).length === 1 && 'or' in element) {
      const alternative = toDnf(element.or as Condition);
      result = result ? [...result, ...alternative] : alternative;
    } else {
      const part = toDnf(element as Condition);
      result = result ? and(result, part) : part;
    }
  }
  return result ?? [[]];
}

export function toDnf(condition: Condition | null | undefined): Dnf {
  if (condition === null || condition === undefined) return [[]];
  if (Array.isArray(condition)) return listToDnf(condition);
  if (isPlainObject(condition)) return objectToDnf(condition);
  throw new ConditionError('条件必须是对象或列表');
}

const likeCache = new Map<string, RegExp>();

function likePattern(pattern: string): RegExp {
  let re = likeCache.get(pattern);
  if (!re) {
    const body = pattern
      .split('%')
      .map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'))
      .join('[\\s\\S]*');
    re = new RegExp(`^${body}$`, 'i');
    likeCache.set(pattern, re);
  }
  return re;
}

function matchesClause(row: Record<string, any>, { column, op, value }: Clause): boolean {
  const v = row[column];
  switch (op) {
    case 'eq':
      return v === value;
    case 'in':
      return (value as unknown[]).includes(v);
    case 'like':
      return v !== undefined && v !== null && likePattern(value).test(String(v));
    case '!=':
      return v !== value;
    case '<':
      return v !== undefined && v !== null && v < value;
    case '>':
      return v !== undefined && v !== null && v > value;
    case '<=':
      return v !== undefined && v !== null && v <= value;
    case '>=':
      return v !== undefined && v !== null && v >= value;
  }
}

export const matchesConjunction = (row: Record<string, any>, conj: Conjunction) =>
  conj.every((clause) => matchesClause(row, clause));

export const matchesDnf = (row: Record<string, any>, dnf: Dnf) => dnf.some((conj) => matchesConjunction(row, conj));

/** Whether a condition has any entries at all (an empty one means "every row"). */
export function hasEntries(condition: Condition | null | undefined): boolean {
  if (!condition) return false;
  return Array.isArray(condition) ? condition.some(hasEntries) : Object.keys(condition).length > 0;
}

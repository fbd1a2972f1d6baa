// Picks the index that answers one conjunction of clauses: the longest run of equality clauses over the
// index's leading columns, then at most one range on the next column. When the index's remaining columns
// match the requested order, rows come out of the index already sorted and a limit can stop the scan early.
import type { Collection, IndexableType, Table } from 'dexie';
import type { Clause, Conjunction } from './condition';
import { indexesOf, indexName, primaryKeyOf, type TableSchema } from './schema';

export interface OrderBy {
  column: string;
  desc: boolean;
}

export interface Plan {
  /** Index columns; empty for a full scan. */
  index: string[];
  equalities: IndexableType[];
  range?: { lower?: Clause; upper?: Clause };
  /** `in` on the leading column of an index. */
  anyOf?: IndexableType[];
  /** Clauses the index does not answer; checked row by row. */
  residual: Clause[];
  /** The index yields rows in the requested order, read backwards when `reverse`. */
  ordered: boolean;
  reverse: boolean;
}

const RANGE_OPS = new Set(['<', '>', '<=', '>=']);

// Bounds below and above every number and text key. A fresh array each time: a key that holds the same array
// object twice is rejected as cyclic.
const MIN_KEY = -Infinity;
const maxKey = (): IndexableType => [[]];

// A trailing index column that the query leaves open is safe only when every row has a value there;
// otherwise rows missing it would be absent from the index and silently dropped.
function alwaysPresent(schema: TableSchema, column: string): boolean {
  const col = schema.columns[column];
  return !!col && (!!col.notNull || column in (schema.indexDefaults ?? {}));
}

function orderMatches(trailing: string[], order: OrderBy[]): boolean {
  if (!order.length) return true;
  if (order.length > trailing.length) return false;
  return order.every((o, i) => o.column === trailing[i] && o.desc === order[0].desc);
}

export function planConjunction(schema: TableSchema, conj: Conjunction, order: OrderBy[]): Plan {
  let best: Plan = { index: [], equalities: [], residual: conj, ordered: order.length === 0, reverse: false };
  let bestScore = 0;
  for (const index of indexesOf(schema)) {
    const used = new Set<Clause>();
    const equalities: IndexableType[] = [];
    let p = 0;
    for (; p < index.length; p++) {
      const clause = conj.find((c) => c.column === index[p] && c.op === 'eq' && !used.has(c));
      if (!clause) break;
      used.add(clause);
      equalities.push(clause.value);
    }
    let anyOf: IndexableType[] | undefined;
    if (p === 0) {
      const inClause = conj.find((c) => c.column === index[0] && c.op === 'in');
      if (inClause) {
        used.add(inClause);
        anyOf = inClause.value;
      }
    }
    let range: Plan['range'];
    let next = anyOf ? 1 : p;
    if (!anyOf && p < index.length) {
      const ranges = conj.filter((c) => c.column === index[p] && RANGE_OPS.has(c.op));
      const lower = ranges.find((c) => c.op === '>' || c.op === '>=');
      const upper = ranges.find((c) => c.op === '<' || c.op === '<=');
      if (lower || upper) {
        range = { lower, upper };
        if (lower) used.add(lower);
        if (upper) used.add(upper);
        next = p + 1;
      }
    }
    if (!p && !range && !anyOf) continue;
    if (!index.slice(next).every((c) => alwaysPresent(schema, c))) continue;
    // Values that are not valid keys (booleans, objects) can never be in an index: leave those to a scan.
    if (!equalities.every(isKey) || (anyOf && !anyOf.every(isKey))) continue;
    if (range && ![range.lower, range.upper].every((c) => !c || isKey(c.value))) continue;
    // Order columns fixed by equality are constant here and do not need the index.
    const openOrder = order.filter((o) => !index.slice(0, p).includes(o.column));
    // `in` on a compound index yields each value's rows by the tail columns, not in row order: sorted afterwards.
    const compoundIn = !!anyOf && index.length > 1;
    const ordered = (openOrder.length === 0 && !compoundIn) || (!anyOf && orderMatches(index.slice(p), openOrder));
    const score = p * 4 + (range ? 2 : 0) + (anyOf ? 1 : 0) + (ordered && order.length ? 3 : 0) - index.length * 0.01;
    if (score > bestScore) {
      bestScore = score;
      const reverse = ordered && openOrder.length > 0 && openOrder[0].desc;
      best = { index, equalities, range, anyOf, residual: conj.filter((c) => !used.has(c)), ordered, reverse };
    }
  }
  return best;
}

function isKey(v: unknown): v is IndexableType {
  return typeof v === 'number' ? !Number.isNaN(v) : typeof v === 'string';
}

/** A collection over the plan's index, unfiltered; the caller adds the residual filter. */
export function collectionFor(table: Table, schema: TableSchema, plan: Plan): Collection {
  if (!plan.index.length) return table.toCollection();
  const isPrimary = plan.index.length === 1 && plan.index[0] === primaryKeyOf(schema);
  const where = table.where(isPrimary ? ':id' : indexName(plan.index.length === 1 ? plan.index[0] : plan.index));
  if (plan.anyOf) {
    // The reads in query.ts split an `in` into one plan per value; only a single column can take the list.
    if (plan.index.length > 1) throw new Error('in over a compound index is read per value');
    return where.anyOf(plan.anyOf);
  }
  const compound = plan.index.length > 1;
  const lowerValue = plan.range?.lower ? plan.range.lower.value : MIN_KEY;
  const upperValue = plan.range?.upper ? plan.range.upper.value : maxKey();
  const lowerOpen = plan.range?.lower?.op === '>';
  const upperOpen = plan.range?.upper?.op === '<';
  if (!compound) {
    if (!plan.range) return where.equals(plan.equalities[0]);
    return where.between(lowerValue, upperValue, !lowerOpen, !upperOpen);
  }
  // Compound keys: pad the unconstrained tail with the lowest/highest key so the bounds cover it, and turn an
  // open bound on the range column into a padding choice (past every tail of that value).
  const rangeUsed = plan.range ? 1 : 0;
  const tail = plan.index.length - plan.equalities.length - rangeUsed;
  const lower: IndexableType[] = [...plan.equalities];
  const upper: IndexableType[] = [...plan.equalities];
  if (plan.range) {
    lower.push(lowerValue);
    upper.push(upperValue);
  }
  for (let i = 0; i < tail; i++) {
    lower.push(lowerOpen ? maxKey() : MIN_KEY);
    upper.push(upperOpen ? MIN_KEY : maxKey());
  }
  if (tail === 0) return where.between(lower, upper, !lowerOpen, !upperOpen);
  return where.between(lower, upper, true, true);
}

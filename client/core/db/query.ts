// Reads over one table: select with order, offset and limit; count; matching primary keys; left joins.
// Each conjunction of the condition is answered through its best index (see planner.ts); several are merged.
import { cmp, type Collection, type IndexableType, type Table } from 'dexie';
import { bareColumn, matchesConjunction, toDnf, type Condition, type Conjunction, type Dnf } from './condition';
import { collectionFor, planConjunction, type OrderBy, type Plan } from './planner';
import { primaryKeyOf, type TableSchema } from './schema';
import type { Row } from './rows';

/** One order: a column (or "Table.column") and a direction; several apply in sequence. */
export type Order = { by: string; type?: 'asc' | 'desc' | string } | Array<{ by: string; type?: string }>;

interface SelectOptions {
  order?: Order;
  limit?: number;
  offset?: number;
}

export function normalizeOrder(order: Order | undefined): OrderBy[] {
  if (!order) return [];
  const list = Array.isArray(order) ? order : [order];
  return list.map((o) => ({ column: bareColumn(o.by), desc: String(o.type ?? 'asc').toLowerCase() === 'desc' }));
}

function compareValues(a: any, b: any): number {
  const aMissing = a === undefined || a === null;
  const bMissing = b === undefined || b === null;
  if (aMissing || bMissing) return aMissing === bMissing ? 0 : aMissing ? -1 : 1;
  if (typeof a !== typeof b) return typeof a === 'number' ? -1 : 1; // numbers before text, as in the index
  return a < b ? -1 : a > b ? 1 : 0;
}

function comparator(order: OrderBy[], pk: string) {
  const last = order.length ? order[order.length - 1].desc : false;
  return (x: Row, y: Row) => {
    for (const { column, desc } of order) {
      const c = compareValues(x[column], y[column]);
      if (c) return desc ? -c : c;
    }
    const c = compareValues(x[pk], y[pk]);
    return last ? -c : c;
  };
}

function filtered(collection: Collection, plan: Plan): Collection {
  if (!plan.residual.length) return collection;
  const residual: Conjunction = plan.residual;
  return collection.filter((row) => matchesConjunction(row, residual));
}

// A filter makes Dexie walk a cursor step by step. When the whole index range is wanted anyway, one request
// for the range and a filter here cost far less, above all for many small ranges read together (the badge
// recounts of a batch). A full table scan, or a range past AT_ONCE_ROWS, keeps the cursor so a huge range is
// never held whole.
const readAtOnce = (plan: Plan) => plan.residual.length > 0 && plan.index.length > 0 && !plan.anyOf;
const AT_ONCE_ROWS = 10_000;

// `in`: one read per value, all issued together and answered in index order. A cursor jumping from value to
// value waits for a round trip per value, in turn, and holds the store's queue meanwhile; a busy page pays that
// on every list refresh (the latest message of each conversation) and on every batch's look-ups. Over a
// compound index the list is split anyway; a very long list on one column keeps the cursor.
const IN_AT_ONCE = 1000;
const splitIn = (plan: Plan) => !!plan.anyOf && (plan.index.length > 1 || plan.anyOf.length <= IN_AT_ONCE);

function perValue(plan: Plan): Plan[] {
  const values = [...(plan.anyOf ?? [])].sort(cmp).filter((v, i, all) => i === 0 || cmp(all[i - 1], v) !== 0);
  return values.map((value) => ({ ...plan, anyOf: undefined, equalities: [value] }));
}

async function matching(table: Table, schema: TableSchema, plan: Plan): Promise<Row[]> {
  if (splitIn(plan)) return (await Promise.all(perValue(plan).map((p) => matching(table, schema, p)))).flat();
  if (readAtOnce(plan)) {
    const rows: Row[] = await collectionFor(table, schema, plan).limit(AT_ONCE_ROWS + 1).toArray();
    if (rows.length <= AT_ONCE_ROWS) return rows.filter((row) => matchesConjunction(row, plan.residual));
  }
  return filtered(collectionFor(table, schema, plan), plan).toArray();
}

interface PlannedRead {
  dnf: Dnf;
  plans: Plan[];
}

// Ids travel as decimal text (route queries, push records) but are stored as numbers: compare a declared
// column with its own type, so "42" finds sender 42 and 0 finds action "0".
function coerce(schema: TableSchema, value: unknown, column: string): unknown {
  const type = schema.columns[column]?.type;
  if (type === 'Number' && typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) {
    return Number(value);
  }
  if (type === 'String' && typeof value === 'number') return String(value);
  return value;
}

function coerceDnf(schema: TableSchema, dnf: Dnf): Dnf {
  return dnf.map((conj) =>
    conj.map((clause) => {
      if (clause.op === 'like') return clause;
      const value =
        clause.op === 'in'
          ? (clause.value as unknown[]).map((v) => coerce(schema, v, clause.column))
          : coerce(schema, clause.value, clause.column);
      return { ...clause, value };
    }),
  );
}

function planRead(schema: TableSchema, condition: Condition | null | undefined, order: OrderBy[]): PlannedRead {
  const dnf = coerceDnf(schema, toDnf(condition));
  return { dnf, plans: dnf.map((conj) => planConjunction(schema, conj, order)) };
}

export async function select(
  table: Table,
  schema: TableSchema,
  condition: Condition | null | undefined,
  options: SelectOptions = {},
): Promise<Row[]> {
  const order = normalizeOrder(options.order);
  const { dnf, plans } = planRead(schema, condition, order);
  if (!dnf.length) return [];
  const offset = options.offset ?? 0;
  const limit = options.limit;
  const pk = primaryKeyOf(schema);

  if (plans.length === 1) {
    const [plan] = plans;
    if (!plan.ordered) return pageOf((await matching(table, schema, plan)).sort(comparator(order, pk)), offset, limit);
    // Straight from the index; a cursor only when a page can stop it early.
    if (splitIn(plan) || (readAtOnce(plan) && !offset && limit === undefined)) {
      const rows = await matching(table, schema, plan);
      return pageOf(plan.reverse ? rows.reverse() : rows, offset, limit);
    }
    let collection = filtered(collectionFor(table, schema, plan), plan);
    if (plan.reverse) collection = collection.reverse();
    if (offset) collection = collection.offset(offset);
    if (limit !== undefined) collection = collection.limit(limit);
    return collection.toArray();
  }

  // Several alternatives: each branch returns at most offset + limit rows when it can stop early, the union
  // is sorted once and cut to the page.
  const perBranch = limit !== undefined ? offset + limit : undefined;
  const branches = await Promise.all(
    plans.map((plan) => {
      if (!(plan.ordered && order.length && perBranch !== undefined)) return matching(table, schema, plan);
      let collection = filtered(collectionFor(table, schema, plan), plan);
      if (plan.reverse) collection = collection.reverse();
      return collection.limit(perBranch).toArray();
    }),
  );
  const seen = new Map<IndexableType, Row>();
  for (const rows of branches) for (const row of rows) seen.set(row[pk], row);
  return pageOf([...seen.values()].sort(comparator(order, pk)), offset, limit);
}

function pageOf(rows: Row[], offset: number, limit: number | undefined): Row[] {
  return limit === undefined ? rows.slice(offset) : rows.slice(offset, offset + limit);
}

export async function primaryKeys(
  table: Table,
  schema: TableSchema,
  condition: Condition | null | undefined,
): Promise<IndexableType[]> {
  const { plans } = planRead(schema, condition, []);
  const pk = primaryKeyOf(schema);
  const keySets = await Promise.all(
    plans.map(async (plan) =>
      readAtOnce(plan) || splitIn(plan)
        ? (await matching(table, schema, plan)).map((row) => row[pk] as IndexableType)
        : filtered(collectionFor(table, schema, plan), plan).primaryKeys(),
    ),
  );
  if (keySets.length === 1) return keySets[0];
  return [...new Set(keySets.flat())];
}

export async function count(table: Table, schema: TableSchema, condition: Condition | null | undefined): Promise<number> {
  const { dnf, plans } = planRead(schema, condition, []);
  if (!dnf.length) return 0;
  if (plans.length === 1) {
    const [plan] = plans;
    if (!splitIn(plan)) return countOne(table, schema, plan);
    const counts = await Promise.all(perValue(plan).map((p) => countOne(table, schema, p)));
    return counts.reduce((a, b) => a + b, 0);
  }
  return (await primaryKeys(table, schema, condition)).length;
}

async function countOne(table: Table, schema: TableSchema, plan: Plan): Promise<number> {
  if (readAtOnce(plan)) return (await matching(table, schema, plan)).length;
  return filtered(collectionFor(table, schema, plan), plan).count();
}

export interface JoinSpec {
  /** The joined table. */
  table: string;
  /** Column of the rows being read, and the joined table's column it must equal. */
  on: [left: string, right: string];
  /** New names for the joined table's columns; colliding columns without one get the table name as prefix. */
  as?: Record<string, string>;
}

/** Left join: every row is kept; rows with several matches appear once per match. */
export async function leftJoin(
  rows: Row[],
  leftSchema: TableSchema,
  right: Table,
  rightSchema: TableSchema,
  join: JoinSpec,
): Promise<Row[]> {
  const [leftCol, rightCol] = join.on.map(bareColumn);
  const values = [...new Set(rows.map((r) => r[leftCol]).filter((v) => typeof v === 'number' || typeof v === 'string'))];
  if (!values.length) return rows.map((r) => ({ ...r }));
  const matches = await select(right, rightSchema, { [rightCol]: { in: values } });
  const byValue = new Map<unknown, Row[]>();
  for (const m of matches) {
    const list = byValue.get(m[rightCol]);
    if (list) list.push(m);
    else byValue.set(m[rightCol], [m]);
  }
  const rename = (key: string, left: Row): string => {
    if (join.as?.[key]) return join.as[key];
    return key in leftSchema.columns || key in left ? join.table + key : key;
  };
  const out: Row[] = [];
  for (const left of rows) {
    const found = byValue.get(left[leftCol]);
    if (!found) {
      out.push({ ...left });
      continue;
    }
    for (const m of found) {
      const merged: Row = { ...left };
      for (const [key, value] of Object.entries(m)) merged[rename(key, left)] = value;
      out.push(merged);
    }
  }
  return out;
}

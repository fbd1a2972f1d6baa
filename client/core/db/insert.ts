// Inserting a batch of rows. The result is that of putting the rows one by one in order and skipping each one
// the engine refuses (a duplicate unique value), but a batch is written with a single request: the rows that
// would be refused are found beforehand by looking their unique values up in the indexes, so a catch-up of
// thousands of messages does not pay one request and one promise per row.
import type { IndexableType } from 'dexie';
import type { TableHandle } from './base-table';
import { rowProblem, storableRow, type Row } from './rows';
import { primaryKeyOf, type TableSchema } from './schema';

/** Column lists of the unique indexes other than the primary key. */
function uniqueIndexes(schema: TableSchema): string[][] {
  const pk = primaryKeyOf(schema);
  const single = Object.entries(schema.columns)
    .filter(([name, col]) => col.unique && name !== pk)
    .map(([name]) => [name]);
  return [...single, ...Object.values(schema.uniqueKeys ?? {})];
}

const isKeyPart = (v: unknown) => (typeof v === 'number' && !Number.isNaN(v)) || typeof v === 'string';

/** The row's key in the index, or undefined when the row is not in it (a column absent or not a key). */
function indexKey(row: Row, columns: string[]): IndexableType | undefined {
  const parts = columns.map((c) => row[c]);
  if (!parts.every(isKeyPart)) return undefined;
  return columns.length === 1 ? parts[0] : parts;
}

// Numbers and text never collide here: 1 and "1" are different keys, as in the index.
const identity = (key: IndexableType) => JSON.stringify(key);

/** Stores the rows; returns those stored, with their keys, in order. Runs inside the caller's queue turn. */
export async function insertRows(h: TableHandle, rows: Row[]): Promise<Row[]> {
  const pk = primaryKeyOf(h.schema);
  const unique = uniqueIndexes(h.schema);
  const values = rows.map((row) => (rowProblem(h.schema, row) ? null : storableRow(h.schema, row)));
  // A row replacing another by its key may give that row's unique values up: left to the row-by-row path.
  if (unique.length && values.some((v) => v && v[pk] !== undefined)) return insertOneByOne(h, values);
  try {
    return await h.db.transaction('rw', h.table, () => insertAtOnce(h, values, unique));
  } catch {
    // Refused although the look-up found no clash (a key the engine rejects): nothing was written, so the
    // row-by-row path decides each row alone.
    return insertOneByOne(h, values);
  }
}

async function insertAtOnce(h: TableHandle, values: Array<Row | null>, unique: string[][]): Promise<Row[]> {
  const pk = primaryKeyOf(h.schema);
  const taken = await Promise.all(
    unique.map(async (columns) => {
      const keys = new Map<string, IndexableType>();
      for (const value of values) {
        const key = value ? indexKey(value, columns) : undefined;
        if (key !== undefined) keys.set(identity(key), key);
      }
      if (!keys.size) return new Set<string>();
      const index = columns.length === 1 ? columns[0] : `[${columns.join('+')}]`;
      const found = await h.table.where(index).anyOf([...keys.values()]).keys();
      return new Set(found.map(identity));
    }),
  );
  const accepted: Row[] = [];
  for (const value of values) {
    if (!value) continue;
    const keys = unique.map((columns) => indexKey(value, columns));
    if (keys.some((key, i) => key !== undefined && taken[i].has(identity(key)))) continue;
    keys.forEach((key, i) => key !== undefined && taken[i].add(identity(key)));
    accepted.push(value);
  }
  if (!accepted.length) return [];
  const ids = await h.table.bulkPut(accepted, { allKeys: true });
  return accepted.map((value, i) => ({ ...value, [pk]: ids[i] }));
}

async function insertOneByOne({ db, table, schema }: TableHandle, values: Array<Row | null>): Promise<Row[]> {
  const pk = primaryKeyOf(schema);
  const stored: Array<Row | null> = new Array(values.length).fill(null);
  await db.transaction('rw', table, () =>
    Promise.all(
      values.map((value, i) =>
        value === null
          ? undefined
          : table.put(value).then(
              (key) => {
                stored[i] = { ...value, [pk]: key };
              },
              () => undefined, // a constraint failure skips this row only
            ),
      ),
    ),
  );
  return stored.filter((r): r is Row => r !== null);
}

// Reads over several tables in one turn of the store's queue and one transaction. Every turn costs a
// transaction and lets the queued writes of others in between; the look-ups a batch of pushed records needs
// (people, groups, members, service accounts) or a recount of the tab badges are several reads that belong
// together.
import type { Condition } from './condition';
import { hasEntries } from './condition';
import { withDb } from './database';
import { count, select } from './query';
import { tableSchema, type StoredRowOf, type TableName } from './schema';

interface TableReader {
  /** The rows of a table matching the condition, as `getTable` gives them. */
  rows<T extends TableName>(table: T, condition?: Condition | null): Promise<StoredRowOf<T>[]>;
  /** The number of rows matching the condition, as `getTotals` gives it. */
  total(table: TableName, condition?: Condition | null): Promise<number>;
}

export function readTogether<T>(tables: readonly TableName[], work: (reader: TableReader) => Promise<T>): Promise<T> {
  return withDb((db) => {
    const handles = tables.map((name) => db.tableOf(name));
    const of = (name: string) => ({ table: db.tableOf(name), schema: tableSchema(name) });
    const reader: TableReader = {
      rows: <N extends TableName>(name: N, condition?: Condition | null) => {
        const { table, schema } = of(name);
        // Rows are checked against the schema on every write, so they hold the declared column types.
        return select(table, schema, hasEntries(condition) ? condition : null) as Promise<StoredRowOf<N>[]>;
      },
      total: (name, condition) => {
        const { table, schema } = of(name);
        return count(table, schema, hasEntries(condition) ? condition : null);
      },
    };
    return db.enqueue(() => db.transaction('r', handles, () => work(reader)));
  });
}

// Reads over several tables in one turn of the store's queue and one transaction. Every turn costs a
// transaction and lets the queued writes of others in between; the look-ups a batch of pushed records needs
// (people, groups, members, service accounts) or a recount of the tab badges are several reads that belong
// together.
import type { Condition } from './condition';
import { hasEntries } from './condition';
import { withDb } from './database';
import { count, select } from './query';
import type { Row } from './rows';
import { tableSchema } from './schema';

interface TableReader {
  /** The rows of a table matching the condition, as `getTable` gives them. */
  rows(table: string, condition?: Condition | null): Promise<Row[]>;
  /** The number of rows matching the condition, as `getTotals` gives it. */
  total(table: string, condition?: Condition | null): Promise<number>;
}

export function readTogether<T>(tables: readonly string[], work: (reader: TableReader) => Promise<T>): Promise<T> {
  return withDb((db) => {
    const handles = tables.map((name) => db.tableOf(name));
    const of = (name: string) => ({ table: db.tableOf(name), schema: tableSchema(name) });
    const reader: TableReader = {
      rows: (name, condition) => {
        const { table, schema } = of(name);
        return select(table, schema, hasEntries(condition) ? condition : null);
      },
      total: (name, condition) => {
        const { table, schema } = of(name);
        return count(table, schema, hasEntries(condition) ? condition : null);
      },
    };
    return db.enqueue(() => db.transaction('r', handles, () => work(reader)));
  });
}

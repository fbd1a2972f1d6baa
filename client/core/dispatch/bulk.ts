// Several counts or several row updates in one turn of the store's queue. A batch of records touches many
// conversations; one queue turn (and one transaction for the updates) instead of one per conversation keeps a
// busy stream from waiting on the store's round trips.
import { BaseTable, type Condition } from '../db';
import { count } from '../db/query';
import { applyUpdate, rowProblem, storableRow, type Row, type UpdateValues } from '../db/rows';
import { primaryKeyOf } from '../db/schema';

class BulkTable extends BaseTable {
  /** The number of rows matching each condition. */
  countEach(conditions: readonly Condition[]): Promise<number[]> {
    if (!conditions.length) return Promise.resolve([]);
    return this.run(undefined, ({ table, schema }) => Promise.all(conditions.map((c) => count(table, schema, c))));
  }

  /** Applies each update to its row in one transaction; rows are read and written inside it, so no other write
   * of the same rows can slip in between. All rows are read in one request and written in one, in order: a row
   * named twice gets both updates, and an update that would make a row invalid is skipped alone. */
  editEach(updates: ReadonlyArray<{ id: number; values: UpdateValues }>): Promise<number> {
    if (!updates.length) return Promise.resolve(0);
    return this.run(undefined, ({ db, table, schema }) =>
      db.transaction('rw', table, async () => {
        const ids = [...new Set(updates.map((u) => u.id))];
        const current = new Map<number, Row>();
        (await table.bulkGet(ids)).forEach((row, i) => row && current.set(ids[i], row));
        const pk = primaryKeyOf(schema);
        const written = new Set<number>();
        let changed = 0;
        for (const { id, values } of updates) {
          const row = current.get(id);
          if (!row) continue;
          const next = storableRow(schema, applyUpdate(row, values));
          next[pk] = row[pk];
          if (rowProblem(schema, next)) continue;
          current.set(id, next);
          written.add(id);
          changed++;
        }
        await table.bulkPut([...written].map((id) => current.get(id)));
        return changed;
      }),
    );
  }
}

export const MessageCounts = new BulkTable('Messages');
export const ReplyUpdates = new BulkTable('Replys');

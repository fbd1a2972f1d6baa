// Several counts or several row updates in one turn of the store's queue. A batch of records touches many
// conversations; one queue turn (and one transaction for the updates) instead of one per conversation keeps a
// busy stream from waiting on the store's round trips.
import { BaseTable, type Condition } from '../db';
import { count } from '../db/query';
import type { UpdateValues } from '../db/rows';

class BulkTable extends BaseTable {
  /** The number of rows matching each condition. */
  countEach(conditions: readonly Condition[]): Promise<number[]> {
    if (!conditions.length) return Promise.resolve([]);
    return this.run(undefined, ({ table, schema }) => Promise.all(conditions.map((c) => count(table, schema, c))));
  }

  /** Applies each update to its row in one transaction; rows are read and written inside it, so no other write
   * of the same rows can slip in between. */
  editEach(updates: ReadonlyArray<{ id: number; values: UpdateValues }>): Promise<number> {
    if (!updates.length) return Promise.resolve(0);
    return this.run(undefined, (h) =>
      h.db.transaction('rw', h.table, async () => {
        let changed = 0;
        for (const { id, values } of updates) changed += await this.update(h, [id], values);
        return changed;
      }),
    );
  }
}

export const MessageCounts = new BulkTable('Messages');
export const ReplyUpdates = new BulkTable('Replys');

// The badge recounts and the row updates of a batch's conversations in one turn of the store's queue and one
// transaction. A batch of records touches many conversations; one turn instead of one per conversation (or one
// for the counts and one for the updates) keeps a busy stream from waiting on the store's round trips, and no
// other write can land between a count and the badge written from it.
import { withDb, type Condition } from '../db';
import { count } from '../db/query';
import { applyUpdate, rowProblem, storableRow, type Row, type UpdateValues } from '../db/rows';
import { primaryKeyOf, tableSchema } from '../db/schema';

interface RowUpdate {
  id: number;
  values: UpdateValues;
}

/**
 * Counts the Messages rows matching each condition, then applies the updates `build` makes from the counts to
 * their Replys rows. All rows are read in one request and written in one, in order: a row named twice gets
 * both updates, and an update that would make a row invalid is skipped alone. Resolves with the number of
 * updates applied.
 */
export function recountAndUpdate(conditions: readonly Condition[], build: (counts: number[]) => RowUpdate[]): Promise<number> {
  return withDb((db) => {
    const messages = db.tableOf('Messages');
    const replys = db.tableOf('Replys');
    return db.enqueue(() =>
      db.transaction('rw', [messages, replys], async () => {
        const schema = tableSchema('Messages');
        const counts = await Promise.all(conditions.map((c) => count(messages, schema, c)));
        const updates = build(counts);
        if (!updates.length) return 0;
        const replySchema = tableSchema('Replys');
        const pk = primaryKeyOf(replySchema);
        const ids = [...new Set(updates.map((u) => u.id))];
        const current = new Map<number, Row>();
        (await replys.bulkGet(ids)).forEach((row, i) => row && current.set(ids[i], row));
        const written = new Set<number>();
        let changed = 0;
        for (const { id, values } of updates) {
          const row = current.get(id);
          if (!row) continue;
          const next = storableRow(replySchema, applyUpdate(row, values));
          next[pk] = row[pk];
          if (rowProblem(replySchema, next)) continue;
          current.set(id, next);
          written.add(id);
          changed++;
        }
        await replys.bulkPut([...written].map((id) => current.get(id)));
        return changed;
      }),
    );
  });
}

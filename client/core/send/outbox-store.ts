// The outbox kept in the user's database: its entries in the Outbox store, the waiting mark on the message row.
import type { Table } from 'dexie';
import { withDb } from '@/core/db/database';
import { MessageService } from '@/core/db/services';
import type { OutboxEntry, OutboxPort } from './outbox';

const outbox = <T>(work: (t: Table) => Promise<T>) => withDb((db) => db.enqueue(() => work(db.table('Outbox'))));

export function outboxStore(online: () => boolean): OutboxPort {
  return {
    async add(entry) {
      await outbox((t) => t.put(JSON.parse(JSON.stringify(entry))));
      await MessageService.editData(entry.rowId, { loading: 1, fail: 0, waiting: 1 });
    },
    async remove(rowId) {
      await outbox((t) => t.delete(Number(rowId)));
      await MessageService.editData(Number(rowId), { waiting: 0 });
    },
    entries: () => outbox((t) => t.orderBy('rowId').toArray() as Promise<OutboxEntry[]>),
    online,
  };
}

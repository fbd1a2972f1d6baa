// Table classes with reads of their own, beyond the generic operations of `BaseTable`.
import { BaseTable, type Condition, type UpdateOf } from './base-table';
import { getPageData, pageTransaction, APPENDIX_JOIN, type PageResult } from './paging';
import type { JoinedRowOf, StoredRowOf } from './schema';
import { select, type JoinSpec } from './query';
import { isGone, rememberGone } from './gone';
import { hasEntries } from './condition';
import type { IndexableType } from 'dexie';
import { messageKeysHolding, messagesHolding, type MessageKey } from './word-search';

const prefixed = (table: string, columns: string[]) => Object.fromEntries(columns.map((c) => [c, table + c]));

export class MessagesTable extends BaseTable<'Messages'> {
  constructor() {
    super('Messages');
  }

  /** Updates the row with this server message id. */
  updateUnread(messageId: number, values: UpdateOf<'Messages'>): Promise<number> {
    return this.editDatas({ messageId }, values);
  }

  updateUnreads(values: UpdateOf<'Messages'>, condition: Condition): Promise<number> {
    return this.editDatas(condition, values);
  }

  /** Matching messages newest first, with their local media copy joined in. */
  getListWithMsg(condition: Condition, _unused?: unknown, limit?: number): Promise<JoinedRowOf<'Messages', 'Chatappendixs'>[]> {
    return this.run((h) =>
      this.read<JoinedRowOf<'Messages', 'Chatappendixs'>>(h, condition, { order: { by: 'Messages.timestamp', type: 'desc' }, limit, join: APPENDIX_JOIN }),
    );
  }

  getAllMessage(condition: Condition): Promise<JoinedRowOf<'Messages', 'Chatappendixs'>[]> {
    return this.getListWithMsg(condition);
  }

  getMessagePageData(condition: Condition, page: number, size?: number | null): Promise<PageResult> {
    return this.run(({ db }) => pageTransaction(db, condition, page, size));
  }

  /** The messages whose content holds the text exactly (case kept), in row id order; read through the word index. */
  searchContent(text: string): Promise<StoredRowOf<'Messages'>[]> {
    return this.run(({ db }) => messagesHolding(db, text) as Promise<StoredRowOf<'Messages'>[]>);
  }

  /** Like `searchContent`, as row ids with their conversations: the messages are read only where the index asks. */
  searchContentKeys(text: string): Promise<MessageKey[]> {
    return this.run(({ db }) => messageKeysHolding(db, text));
  }

  /** The rows with these row ids that exist, in the order asked. */
  getByIds(ids: readonly number[]): Promise<StoredRowOf<'Messages'>[]> {
    return this.run(async ({ table }) => (await table.bulkGet([...ids])).filter(Boolean) as StoredRowOf<'Messages'>[]);
  }

  delMessages(condition: Condition): Promise<number> {
    return this.delDataByIds(condition);
  }

  // Deleting a message remembers its server id, so that a copy the server delivers again stays out.
  delDataById(id: IndexableType): Promise<number> {
    return this.run(async ({ db, table }) => {
      const row = await table.get(id);
      if (!row) return 0;
      await table.delete(id);
      rememberGone(db.uid, [row.messageId]);
      return 1;
    });
  }

  delDataByIds(condition: Condition): Promise<number> {
    return this.run(({ db, table, schema }) =>
      db.transaction('rw', table, async () => {
        const rows = await select(table, schema, hasEntries(condition) ? condition : null);
        await table.bulkDelete(rows.map((r) => r.id as IndexableType));
        rememberGone(db.uid, rows.map((r) => r.messageId));
        return rows.length;
      }),
    );
  }

  /**
   * A group read receipt on the matching messages: each reader counts once (`readers` keeps who was counted, so
   * a receipt offered again, after a reload say, changes nothing), `unread` becomes 0 and the burn countdown
   * starts with the first reader. One transaction; resolves with the rows it changed, as stored.
   */
  countReader(condition: Condition, reader: string, now: number): Promise<StoredRowOf<'Messages'>[]> {
    return this.run(({ db, table, schema }) =>
      db.transaction('rw', table, async () => {
        const changed: StoredRowOf<'Messages'>[] = [];
        for (const row of (await select(table, schema, condition)) as StoredRowOf<'Messages'>[]) {
          const readers: string[] = Array.isArray(row.readers) ? row.readers : [];
          if (readers.includes(reader)) continue;
          const readCount = Number(row.readCount) || 0;
          changed.push({ ...row, readers: [...readers, reader], readCount: readCount + 1, unread: 0, ...(readCount === 0 ? { ageBegineTime: now } : {}) });
        }
        await table.bulkPut(changed);
        return changed;
      }),
    );
  }

  /** The server ids among these that belong to messages deleted here. */
  goneIds(ids: readonly number[]): Promise<Set<number>> {
    return this.run(async ({ db }) => new Set(ids.filter((id) => isGone(db.uid, id))));
  }
}

// Messages columns that Replys also has come back prefixed with "Messages".
export const REPLY_MESSAGE_JOIN: JoinSpec = {
  table: 'Messages',
  on: ['messageId', 'messageId'],
  as: prefixed('Messages', [
    'id', 'sender', 'receiver', 'type', 'action', 'alias', 'age', 'messageId', 'name', 'timestamp', 'createtime',
    'updatetime',
  ]),
};

export class ReplysTable extends BaseTable<'Replys'> {
  constructor() {
    super('Replys');
  }

  /** Conversations with their latest message, pinned first, then the most recent first. */
  getListWithMsg(condition?: Condition | null): Promise<JoinedRowOf<'Replys', 'Messages'>[]> {
    return this.run((h) =>
      this.read<JoinedRowOf<'Replys', 'Messages'>>(h, condition, {
        order: [
          { by: 'top', type: 'desc' },
          { by: 'updatetime', type: 'desc' },
        ],
        join: REPLY_MESSAGE_JOIN,
      }),
    );
  }

  setCulnumTop(condition: Condition, value: number): Promise<number> {
    return this.editDatas(condition, { top: value });
  }
}

export class MembersTable extends BaseTable<'Members'> {
  constructor() {
    super('Members');
  }

  /** Members of a group, owner first. */
  getMemebers(condition: Condition): Promise<StoredRowOf<'Members'>[]> {
    return this.getColumns(condition, { by: 'type', type: 'desc' });
  }
}

const USER_COLUMNS = ['id', 'name', 'alias', 'telephone', 'email', 'gender', 'remove', 'motto', 'organizationId', 'disturb'];
const DEPARTMENT_MEMBER_COLUMNS = [
  'id', 'remove', 'departmentId', 'organizationId', 'organizationName', 'departName', 'title', 'uid',
];

export class UsersTable extends BaseTable<'Users'> {
  constructor() {
    super('Users');
  }

  getListWithMsg(condition?: Condition | null): Promise<JoinedRowOf<'Users', 'DepartmentMembers'>[]> {
    return this.run((h) =>
      this.read<JoinedRowOf<'Users', 'DepartmentMembers'>>(h, condition, {
        join: { table: 'DepartmentMembers', on: ['id', 'uid'], as: prefixed('DepartmentMembers', DEPARTMENT_MEMBER_COLUMNS.filter((c) => USER_COLUMNS.includes(c))) },
      }),
    );
  }
}

export class DepartmentMembersTable extends BaseTable<'DepartmentMembers'> {
  constructor() {
    super('DepartmentMembers');
  }

  getListWithMsg(condition?: Condition | null): Promise<JoinedRowOf<'DepartmentMembers', 'Users'>[]> {
    return this.run((h) =>
      this.read<JoinedRowOf<'DepartmentMembers', 'Users'>>(h, condition, {
        join: { table: 'Users', on: ['uid', 'id'], as: prefixed('Users', USER_COLUMNS.filter((c) => DEPARTMENT_MEMBER_COLUMNS.includes(c))) },
      }),
    );
  }
}

export class MomentsTable extends BaseTable<'Moments'> {
  constructor() {
    super('Moments');
  }

  /** A page of moments, newest first, each with its `commentList`. */
  getFzList(size: number, page: number, condition?: Condition | null): Promise<PageResult> {
    return this.run(({ db }) => getPageData(db, condition ?? null, page, size));
  }
}

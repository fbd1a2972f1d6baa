// The two paging reads: a page of a conversation's messages with the size of the whole conversation, and a
// page of moments with their comments. Each is one read transaction over its tables.
import type { Condition } from './condition';
import type { UserDatabase } from './database';
import { count, leftJoin, select, type JoinSpec } from './query';
import type { Row } from './rows';
import { tableSchema } from './schema';

export interface PageInfo {
  count: number;
  countPage: number;
  currentPage: number;
  size: number;
}

export interface PageResult {
  code: number;
  msg: string;
  minId: number;
  maxId: number;
  data: Row[];
  page: PageInfo;
}

const QUERY_OK = '查询成功~';

export const APPENDIX_JOIN: JoinSpec = {
  table: 'Chatappendixs',
  on: ['appendixId', 'id'],
  as: { id: 'Chatappendixsid', uuid: 'Chatappendixsuuid', content: 'Chatappendixscontent' },
};

const hasCursor = (element: unknown) =>
  !!element && typeof element === 'object' && !Array.isArray(element) && 'id' in (element as object);

/**
 * The condition without its paging cursor (the elements that test `id`), so the count covers the whole
 * conversation or keyword search whichever page is asked for.
 */
export function withoutCursor(condition: Condition): Condition {
  if (Array.isArray(condition)) return condition.filter((element) => !hasCursor(element));
  const { id: _cursor, ...rest } = condition;
  return rest;
}

const pagesOf = (total: number, per: number) => (per > 0 ? Math.ceil(total / per) : 0);

export function pageTransaction(
  db: UserDatabase,
  condition: Condition,
  page: number,
  size: number | null | undefined,
  tables: [string, string] = ['Messages', 'Chatappendixs'],
  join: JoinSpec = APPENDIX_JOIN,
): Promise<PageResult> {
  const [main, sub] = tables;
  const mainTable = db.tableOf(main);
  const subTable = db.tableOf(sub);
  const mainSchema = tableSchema(main);
  return db.transaction('r', [mainTable, subTable], async () => {
    const total = await count(mainTable, mainSchema, withoutCursor(condition));
    const rows = await select(mainTable, mainSchema, condition, {
      order: { by: `${main}.timestamp`, type: 'desc' },
      limit: size || undefined,
    });
    const data = await leftJoin(rows, mainSchema, subTable, tableSchema(sub), join);
    const per = size || data.length;
    return {
      code: 200,
      msg: QUERY_OK,
      minId: data.length ? data[data.length - 1].id : 0,
      maxId: data.length ? data[0].id : 0,
      data,
      page: { count: total, countPage: pagesOf(total, per), currentPage: page, size: per },
    };
  });
}

export function getPageData(
  db: UserDatabase,
  condition: Condition | null,
  page: number,
  size: number,
  table = 'Moments',
  subTable = 'Comments',
): Promise<PageResult> {
  const mainTable = db.tableOf(table);
  const commentTable = db.tableOf(subTable);
  const schema = tableSchema(table);
  return db.transaction('r', [mainTable, commentTable], async () => {
    const total = await count(mainTable, schema, condition);
    const rows = await select(mainTable, schema, condition, {
      order: { by: 'createTime', type: 'desc' },
      offset: page * size,
      limit: size,
    });
    const ids = rows.map((r) => r.id);
    const comments = ids.length ? await select(commentTable, tableSchema(subTable), { momentId: { in: ids } }) : [];
    comments.sort((a, b) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
    const data: Row[] = rows.map((row) => ({ ...row, commentList: comments.filter((c) => c.momentId === row.id) }));
    return {
      code: data.length ? 200 : 0,
      msg: QUERY_OK,
      minId: data.length ? data[data.length - 1].id : 0,
      maxId: data.length ? data[0].id : 0,
      data,
      page: { count: total, countPage: pagesOf(total, size), currentPage: page, size },
    };
  });
}

// The schema of the per-user store: 24 tables, their typed columns and flags, the composite unique keys, and
// the extra (compound) indexes that keep conversation pages, unread counts and the conversation list
// index-driven. Rows are stored whole; only declared columns are typed and indexed.

type ColumnType = 'Number' | 'String';

export interface Column {
  type: ColumnType;
  primaryKey?: boolean;
  autoIncrement?: boolean;
  unique?: boolean;
  notNull?: boolean;
}

export interface TableSchema {
  name: string;
  columns: Record<string, Column>;
  /** Composite unique keys, by name: the columns they span. */
  uniqueKeys?: Record<string, string[]>;
  /** Extra indexes for reads: a column name or a compound list of columns. */
  indexes?: Array<string | string[]>;
  /**
   * Values written for absent columns that take part in compound indexes, so every row is in every index
   * and a compound index can answer a query that leaves its trailing columns open.
   */
  indexDefaults?: Record<string, number | string>;
}

type NumberColumn = Column & { type: 'Number' };
type StringColumn = Column & { type: 'String' };
const N = (flags: Omit<Column, 'type'> = {}): NumberColumn => ({ type: 'Number', ...flags });
const S = (flags: Omit<Column, 'type'> = {}): StringColumn => ({ type: 'String', ...flags });
const AUTO_ID = N({ primaryKey: true, autoIncrement: true, notNull: true });
const ID = N({ primaryKey: true, unique: true });
const NN = { notNull: true };

const personColumns = { id: ID, name: S(NN), alias: S(), telephone: S(), email: S(), gender: N(), motto: S() };

// The tables by name, in the order the store creates them. Not annotated, so each table's columns keep their types
// for `RowOf`.
const DEFINITIONS = {
  Emoticons: {
    columns: { id: ID, description: S(), remove: N(), name: S(), type: N(NN), state: N() },
  },
  EmoticonItems: {
    columns: { id: ID, emoticonId: N(NN), name: S(), type: N(NN) },
    indexes: ['emoticonId'],
  },
  Groups: {
    columns: {
      id: ID, uid: N(NN), name: S(NN), disturb: N(NN), notice: S(), remove: N(), state: N(), createtime: N(),
    },
  },
  Members: {
    columns: {
      id: AUTO_ID, name: S(), uid: N(NN), groupId: N(NN), type: N(), remove: N(NN), alias: S(), createtime: N(),
    },
    uniqueKeys: { pikGidUid: ['groupId', 'uid'] },
    indexes: ['uid'],
  },
  GroupRobots: {
    columns: {
      id: N({ primaryKey: true, notNull: true }), name: S(), uid: N(NN), uuid: S(NN), groupId: N(NN),
      remove: N(NN), state: N(), webhook: S(), createtime: N(),
    },
    indexes: ['groupId'],
  },
  Replys: {
    columns: {
      id: AUTO_ID, sender: N(NN), receiver: N(NN), type: S(NN), action: S(NN), alias: S(), age: N(), motto: S(),
      messageId: N(), name: S(), notice: S(), uid: N(), account: S(), greet: S(), description: S(), webhook: S(),
      badge: N(), show: N(), top: N(), disturb: N(), remove: N(), symbols: S(), state: N(), timestamp: N(),
      createtime: N(), updatetime: N(),
    },
    uniqueKeys: { pikTypeSender: ['type', 'sender'] },
    indexes: ['sender', 'messageId', ['receiver', 'top', 'updatetime']],
    indexDefaults: { top: 0, updatetime: 0 },
  },
  Messages: {
    columns: {
      id: AUTO_ID, isLocal: N(), messageId: N({ unique: true }), uuid: S(), appendixId: N(), type: S(),
      action: S(NN), callTime: S(), name: S(NN), quote: S(), alias: S(), age: N(), ageBegineTime: N(),
      format: N(NN), sender: N(NN), receiver: N(NN), extra: N(), title: S(), content: S(NN), backMsg: S(),
      backFormat: N(), unread: N(), readCount: N(), loading: N(), fail: N(), timestamp: N(), createtime: N(),
      updatetime: N(),
    },
    indexes: [
      'uuid',
      ['type', 'sender', 'receiver', 'timestamp'], // one-to-one pages, newest first
      ['type', 'sender', 'timestamp'], // group, system and service-account pages
      ['type', 'unread', 'receiver'], // unread counts per kind
      ['type', 'sender', 'unread'], // unread count of one conversation
    ],
    indexDefaults: { type: '', unread: 0, timestamp: 0 },
  },
  Chatappendixs: {
    columns: { id: AUTO_ID, uuid: S(), content: S() },
    indexes: ['uuid'],
  },
  Disturbs: {
    columns: { id: AUTO_ID, targetId: N(), type: N() },
    indexes: ['targetId', 'type'],
  },
  Officials: {
    columns: {
      id: ID, account: S(NN), name: S(NN), description: S(), greet: S(), webhook: S(), website: S(), remove: N(),
      disturb: N(NN),
    },
  },
  OfficialMenus: {
    columns: { id: ID, serverId: N(NN), name: S(NN), sort: N(), type: N() },
    indexes: ['serverId'],
  },
  Organizations: { columns: { id: ID, remove: N(), name: S(NN) } },
  Departments: {
    columns: { id: ID, organizationId: N(NN), remove: N(), parentId: N(), name: S(), leaderUid: N(NN) },
    indexes: ['organizationId', 'parentId'],
  },
  DepartmentMembers: {
    columns: {
      id: ID, remove: N(), departmentId: N(NN), organizationId: N(NN), organizationName: S(), departName: S(),
      title: S(NN), uid: N(NN),
    },
    indexes: ['uid', 'departmentId', 'organizationId'],
  },
  Users: {
    columns: {
      id: ID, name: S(NN), alias: S(), telephone: S(), email: S(), gender: N(), remove: N(), motto: S(),
      organizationId: N(), disturb: N(NN),
    },
  },
  Friends: { columns: { ...personColumns } },
  OrgRelations: { columns: { ...personColumns, organizationId: N() } },
  Boths: { columns: { ...personColumns, organizationId: N() } },
  MomentPermision: {
    columns: { id: AUTO_ID, type: N(NN), targetId: N(NN) },
    uniqueKeys: { typeId: ['type', 'targetId'] },
  },
  News: {
    columns: {
      id: ID, name: S(NN), status: N(NN), createtime: N(), updatetime: N(), content: S(), unread: N(),
    },
    indexes: ['unread'],
  },
  Calls: {
    columns: {
      id: AUTO_ID, receiver: N(), sender: N(), video: N(), audio: N(), content: S(), memberList: S(), action: S(),
      format: N(), unread: N(), extra: S(), callTime: S(), createTime: N(),
    },
    indexes: ['createTime'],
  },
  Moments: {
    columns: { id: ID, content: S(), metadata: S(), text: S(), type: N(), uid: N(), createTime: N() },
    indexes: ['uid', 'createTime'],
  },
  Comments: {
    columns: {
      id: ID, content: S(), deleted: N(), momentId: N(), type: N(), uid: N(), parentId: N(), createTime: N(),
    },
    indexes: ['momentId'],
  },
  MomentRecords: {
    columns: {
      id: ID, sender: S(), format: S(), unread: N(), isMe: N(), uid: N(), receiver: S(), action: S(),
      content: S(), extra: S(), title: S(), timestamp: N(),
    },
    indexes: ['unread'],
  },
} satisfies Record<string, Omit<TableSchema, 'name'>>;

export type TableName = keyof typeof DEFINITIONS;
type ColumnsOf<T extends TableName> = (typeof DEFINITIONS)[T]['columns'];
type ValueOf<C> = C extends { type: 'Number' } ? number : string;

/**
 * A stored row of a table as its schema declares it: every declared column with its type (absent until
 * written), and whatever else was stored with the row (rows are stored whole).
 */
export type RowOf<T extends TableName> = { [K in keyof ColumnsOf<T>]?: ValueOf<ColumnsOf<T>[K]> } & {
  [undeclared: string]: unknown;
};

/** A row as read back from the store: every table's primary key is its `id`, present once the row is stored. */
export type StoredRowOf<T extends TableName> = RowOf<T> & { id: number };

/**
 * A row of T read with a left join of J: the columns of J that T also has come prefixed with J's name, the others
 * keep their own (absent when no row of J matched).
 */
export type JoinedRowOf<T extends TableName, J extends TableName> = StoredRowOf<T> & {
  [K in keyof ColumnsOf<J> & string as K extends keyof ColumnsOf<T> ? `${J}${K}` : K]?: ValueOf<ColumnsOf<J>[K]>;
};

export const TABLES: TableSchema[] = Object.entries(DEFINITIONS).map(([name, table]) => ({ name, ...table }));

export const TABLE_NAMES = TABLES.map((t) => t.name);

export const SCHEMA: Record<string, TableSchema> = Object.fromEntries(TABLES.map((t) => [t.name, t]));

export function tableSchema(name: string): TableSchema {
  const schema = SCHEMA[name];
  if (!schema) throw new Error(`未知的数据表：${name}`);
  return schema;
}

const primaryKeys = new WeakMap<TableSchema, string>();

/** The primary key column; found once per table, since every row written asks for it. */
export function primaryKeyOf(schema: TableSchema): string {
  let pk = primaryKeys.get(schema);
  if (pk === undefined) {
    pk = Object.entries(schema.columns).find(([, c]) => c.primaryKey)?.[0] ?? 'id';
    primaryKeys.set(schema, pk);
  }
  return pk;
}

/** Index names as the engine knows them: "col" or "[a+b+c]". */
export const indexName = (index: string | string[]) => (Array.isArray(index) ? `[${index.join('+')}]` : index);

/** All read paths of a table: primary key, unique columns, composite keys and extra indexes, as column lists. */
export function indexesOf(schema: TableSchema): string[][] {
  const out: string[][] = [[primaryKeyOf(schema)]];
  for (const [name, col] of Object.entries(schema.columns)) if (col.unique && !col.primaryKey) out.push([name]);
  for (const cols of Object.values(schema.uniqueKeys ?? {})) out.push(cols);
  for (const index of schema.indexes ?? []) out.push(Array.isArray(index) ? index : [index]);
  return out;
}

/** The engine's store definition of a table. */
export function storeDefinition(schema: TableSchema): string {
  const pk = primaryKeyOf(schema);
  const parts = [schema.columns[pk].autoIncrement ? `++${pk}` : pk];
  for (const [name, col] of Object.entries(schema.columns)) if (col.unique && name !== pk) parts.push(`&${name}`);
  for (const cols of Object.values(schema.uniqueKeys ?? {})) parts.push(`&${indexName(cols)}`);
  for (const index of schema.indexes ?? []) parts.push(indexName(index));
  return parts.join(',');
}

// The per-user local store.
export {
  initUserDatabase, openUserDb, closeUserDb, currentDb, withDb, UserDatabase, DB_PREFIX, COMPOSER_STORES, wordIndexProgress, onWordIndexProgress,
} from './database';
export { BaseTable, type Row, type Condition, type Order, type JoinSpec } from './base-table';
export * from './services';
export { Initialize, Keys, initInsertData, snapshotRows, momentPermisionId } from './initialize';
export { pageTransaction, getPageData, withoutCursor, type PageResult, type PageInfo } from './paging';
export { REPLY_MESSAGE_JOIN, MessagesTable, ReplysTable, MembersTable, UsersTable, DepartmentMembersTable, MomentsTable } from './tables';
export { TABLES, TABLE_NAMES, SCHEMA } from './schema';

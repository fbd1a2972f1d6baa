// The generic table operations every service offers. Each takes an optional table name as its last argument
// that overrides the service's own table. Operations run through the database queue, in issue order.
import type { IndexableType, Table } from 'dexie';
import type { Condition } from './condition';
import { hasEntries } from './condition';
import { withDb, type UserDatabase } from './database';
import { insertRows } from './insert';
import { count, leftJoin, primaryKeys, select, type JoinSpec, type Order } from './query';
import { applyUpdate, rowProblem, storableRow, type Row, type UpdateValues } from './rows';
import { primaryKeyOf, tableSchema, type TableSchema } from './schema';

export type { Row } from './rows';
export type { Condition } from './condition';
export type { Order, JoinSpec } from './query';

export interface TableHandle {
  db: UserDatabase;
  table: Table;
  schema: TableSchema;
}

export class BaseTable {
  constructor(readonly tableName: string) {}

  protected run<T>(name: string | undefined, operation: (h: TableHandle) => Promise<T>): Promise<T> {
    const tableName = name ?? this.tableName;
    return withDb((db) => {
      const h: TableHandle = { db, table: db.tableOf(tableName), schema: tableSchema(tableName) };
      return db.enqueue(() => operation(h));
    });
  }

  /** Reads rows (joined when a join is given); used by the table classes that add their own reads. */
  protected read(
    h: TableHandle,
    condition: Condition | null | undefined,
    options: { order?: Order; limit?: number; offset?: number; join?: JoinSpec } = {},
  ): Promise<Row[]> {
    return select(h.table, h.schema, hasEntries(condition) ? condition : null, options).then((rows) => {
      if (!options.join) return rows;
      const right = h.db.tableOf(options.join.table);
      return leftJoin(rows, h.schema, right, tableSchema(options.join.table), options.join);
    });
  }

  getTable(condition?: Condition | null, tableName?: string): Promise<Row[]> {
    return this.run(tableName, (h) => this.read(h, condition));
  }

  /**
   * Upserts the rows (an existing primary key is replaced) and skips every row that breaks a rule (wrong type,
   * missing required column, duplicate unique value). Returns the rows actually stored, with their ids.
   */
  insert(rows: Row[], tableName?: string): Promise<Row[]> {
    if (!rows?.length) return Promise.resolve([]);
    return this.run(tableName, (h) => insertRows(h, rows));
  }

  getColumns(condition?: Condition | null, order?: Order, tableName?: string): Promise<Row[]> {
    return this.run(tableName, (h) => this.read(h, condition, { order }));
  }

  getTotals(condition?: Condition | null, tableName?: string): Promise<number> {
    return this.run(tableName, ({ table, schema }) => count(table, schema, hasEntries(condition) ? condition : null));
  }

  clearTable(tableName?: string): Promise<void> {
    return this.run(tableName, ({ table }) => table.clear());
  }

  delDataById(id: IndexableType, tableName?: string): Promise<number> {
    return this.run(tableName, async ({ table }) => {
      const existed = (await table.get(id)) !== undefined;
      await table.delete(id);
      return existed ? 1 : 0;
    });
  }

  delDataByIds(condition: Condition, tableName?: string): Promise<number> {
    return this.run(tableName, ({ db, table, schema }) =>
      db.transaction('rw', table, async () => {
        const keys = await primaryKeys(table, schema, condition);
        await table.bulkDelete(keys);
        return keys.length;
      }),
    );
  }

  editData(id: IndexableType, values: UpdateValues, tableName?: string): Promise<number> {
    return this.run(tableName, (h) => this.update(h, [id], values));
  }

  editDatas(condition: Condition, values: UpdateValues, tableName?: string): Promise<number> {
    return this.run(tableName, (h) =>
      h.db.transaction('rw', h.table, async () => this.update(h, await primaryKeys(h.table, h.schema, condition), values)),
    );
  }

  /** Updates the rows with these keys; a row the update would make invalid is left as it was. */
  protected update({ db, table, schema }: TableHandle, keys: IndexableType[], values: UpdateValues): Promise<number> {
    if (!keys.length) return Promise.resolve(0);
    return db.transaction('rw', table, async () => {
      const rows = await table.bulkGet(keys);
      const changed: Row[] = [];
      for (const row of rows) {
        if (!row) continue;
        const next = storableRow(schema, applyUpdate(row, values));
        next[primaryKeyOf(schema)] = row[primaryKeyOf(schema)];
        if (!rowProblem(schema, next)) changed.push(next);
      }
      await table.bulkPut(changed);
      return changed.length;
    });
  }
}

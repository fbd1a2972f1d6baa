// The generic table operations every service offers, typed by the table's schema. Operations run through the
// database queue, in issue order.
import type { IndexableType, Table } from 'dexie';
import type { Condition } from './condition';
import { hasEntries } from './condition';
import { withDb, type UserDatabase } from './database';
import { insertRows } from './insert';
import { count, leftJoin, primaryKeys, select, type JoinSpec, type Order } from './query';
import { applyUpdate, rowProblem, storableRow, type Row, type UpdateValues } from './rows';
import { primaryKeyOf, tableSchema, type RowOf, type StoredRowOf, type TableName, type TableSchema } from './schema';

export type { Row } from './rows';
export type { Condition } from './condition';
export type { Order, JoinSpec } from './query';

export interface TableHandle {
  db: UserDatabase;
  table: Table;
  schema: TableSchema;
}

/** Values to write into a table's rows: each declared column with its type, or an increment `{ '+': n }`. */
export type UpdateOf<N extends TableName> = { [K in keyof RowOf<N>]?: RowOf<N>[K] | { '+': number } };

export class BaseTable<N extends TableName> {
  constructor(readonly tableName: N) {}

  protected run<T>(operation: (h: TableHandle) => Promise<T>): Promise<T> {
    return withDb((db) => {
      const h: TableHandle = { db, table: db.tableOf(this.tableName), schema: tableSchema(this.tableName) };
      return db.enqueue(() => operation(h));
    });
  }

  /**
   * Reads rows (joined when a join is given); used by the table classes that add their own reads. Every write is
   * checked against the schema (`rowProblem`), so the rows read back hold the declared column types.
   */
  protected read<R = StoredRowOf<N>>(
    h: TableHandle,
    condition: Condition | null | undefined,
    options: { order?: Order; limit?: number; offset?: number; join?: JoinSpec } = {},
  ): Promise<R[]> {
    return select(h.table, h.schema, hasEntries(condition) ? condition : null, options).then((rows) => {
      if (!options.join) return rows as R[];
      const right = h.db.tableOf(options.join.table);
      return leftJoin(rows, h.schema, right, tableSchema(options.join.table), options.join) as Promise<R[]>;
    });
  }

  getTable(condition?: Condition | null): Promise<StoredRowOf<N>[]> {
    return this.run((h) => this.read(h, condition));
  }

  /**
   * Upserts the rows (an existing primary key is replaced) and skips every row that breaks a rule (wrong type,
   * missing required column, duplicate unique value). Returns the rows actually stored, with their ids.
   */
  insert(rows: RowOf<N>[]): Promise<StoredRowOf<N>[]> {
    if (!rows?.length) return Promise.resolve([]);
    return this.run((h) => insertRows(h, rows) as Promise<StoredRowOf<N>[]>);
  }

  getColumns(condition?: Condition | null, order?: Order): Promise<StoredRowOf<N>[]> {
    return this.run((h) => this.read(h, condition, { order }));
  }

  getTotals(condition?: Condition | null): Promise<number> {
    return this.run(({ table, schema }) => count(table, schema, hasEntries(condition) ? condition : null));
  }

  clearTable(): Promise<void> {
    return this.run(({ table }) => table.clear());
  }

  delDataById(id: IndexableType): Promise<number> {
    return this.run(async ({ table }) => {
      const existed = (await table.get(id)) !== undefined;
      await table.delete(id);
      return existed ? 1 : 0;
    });
  }

  delDataByIds(condition: Condition): Promise<number> {
    return this.run(({ db, table, schema }) =>
      db.transaction('rw', table, async () => {
        const keys = await primaryKeys(table, schema, condition);
        await table.bulkDelete(keys);
        return keys.length;
      }),
    );
  }

  editData(id: IndexableType, values: UpdateOf<N>): Promise<number> {
    return this.run((h) => this.update(h, [id], values));
  }

  editDatas(condition: Condition, values: UpdateOf<N>): Promise<number> {
    return this.run((h) =>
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

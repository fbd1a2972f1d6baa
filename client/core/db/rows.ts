// Row checks on every write: declared columns hold their declared type, not-null columns are present, and
// absent index columns get their defaults.
import { primaryKeyOf, type TableSchema } from './schema';

export type Row = Record<string, any>;

const isAbsent = (v: unknown) => v === undefined || v === null;

const columnLists = new WeakMap<TableSchema, Array<[string, TableSchema['columns'][string]]>>();
const columnsOf = (schema: TableSchema) => {
  let list = columnLists.get(schema);
  if (!list) columnLists.set(schema, (list = Object.entries(schema.columns)));
  return list;
};

/** Returns the reason a row cannot be stored, or null when it can. */
export function rowProblem(schema: TableSchema, row: Row): string | null {
  if (!row || typeof row !== 'object' || Array.isArray(row)) return '不是一行数据';
  const pk = primaryKeyOf(schema);
  for (const [name, col] of columnsOf(schema)) {
    const value = row[name];
    if (isAbsent(value)) {
      if (col.notNull && !(name === pk && col.autoIncrement)) return `${schema.name}.${name} 不能为空`;
      continue;
    }
    const ok = col.type === 'Number' ? typeof value === 'number' && !Number.isNaN(value) : typeof value === 'string';
    if (!ok) return `${schema.name}.${name} 应为 ${col.type}`;
  }
  return null;
}

/**
 * The server's records carry some number columns as decimal text (a user's `gender` is "0" or "1"); a copy of
 * the row with such text turned into the number the column declares. Other values are left for the checks.
 */
export function withDeclaredNumbers(schema: TableSchema, row: Row): Row {
  if (!row || typeof row !== 'object' || Array.isArray(row)) return row;
  let out: Row | null = null;
  for (const [name, col] of columnsOf(schema)) {
    const value = row[name];
    if (col.type === 'Number' && typeof value === 'string' && /^-?\d+(\.\d+)?$/.test(value)) {
      out ??= { ...row };
      out[name] = Number(value);
    }
  }
  return out ?? row;
}

/** A copy of the row ready to store: index defaults filled in, an absent auto-increment key left out. */
export function storableRow(schema: TableSchema, row: Row): Row {
  const out: Row = { ...row };
  const pk = primaryKeyOf(schema);
  if (isAbsent(out[pk])) delete out[pk];
  for (const [name, value] of Object.entries(schema.indexDefaults ?? {})) if (isAbsent(out[name])) out[name] = value;
  return out;
}

export type UpdateValues = Record<string, unknown>;

/** Applies update values (plain values or {"+": n} increments) to a copy of the row. */
export function applyUpdate(row: Row, values: UpdateValues): Row {
  const out: Row = { ...row };
  for (const [key, value] of Object.entries(values)) {
    if (value && typeof value === 'object' && !Array.isArray(value) && '+' in value) {
      out[key] = (Number(out[key]) || 0) + Number((value as { '+': number })['+']);
    } else {
      out[key] = value;
    }
  }
  return out;
}

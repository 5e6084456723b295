// Prints a Parquet file as DuckDB reads it: a line of "name type" per column, then each row
// as a JSON array of the values' texts (NULL as null), in file order.
import { DuckDBInstance } from '@duckdb/node-api';

const file = process.argv[2];
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
// Instants are shown in UTC whatever the machine's zone.
await connection.run("SET TimeZone = 'UTC'");
const quoted = "'" + file.replaceAll("'", "''") + "'";
const reader = await connection.runAndReadAll(`select * from read_parquet(${quoted})`);
const names = reader.columnNames();
const types = reader.columnTypes();
for (let i = 0; i < names.length; i++) console.log(`${names[i]} ${types[i].toString()}`);
console.log('--');
const text = (v) => {
  if (v === null) return null;
  if (Object.is(v, -0)) return '-0';
  if (typeof v === 'object' && 'items' in v) return v.items.map(text);
  return v.toString();
};
for (const row of reader.getRows()) console.log(JSON.stringify(row.map(text)));
// Then how the file says it is stored: each compression its column chunks use, and the
// key-value metadata.
const chunks = await connection.runAndReadAll(
  `select distinct compression from parquet_metadata(${quoted}) order by 1`);
for (const [codec] of chunks.getRows()) console.log(`compression ${codec}`);
const keyValues = await connection.runAndReadAll(
  `select decode(key), decode(value) from parquet_kv_metadata(${quoted}) order by 1`);
for (const [key, value] of keyValues.getRows()) console.log(`kv ${key}=${value}`);
// Last, each column chunk's statistics as DuckDB reads them: "stats ROWGROUP COLUMN MIN MAX
// NULLS".
const stats = await connection.runAndReadAll(
  `select row_group_id, path_in_schema, stats_min_value, stats_max_value, stats_null_count
   from parquet_metadata(${quoted}) order by row_group_id, column_id`);
for (const row of stats.getRows()) console.log(`stats ${row.map((v) => (v === null ? 'null' : v.toString())).join(' ')}`);

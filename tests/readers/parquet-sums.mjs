// Reads every value of a Parquet file with one reader ("duckdb" or "hyparquet", argv[2]) and
// prints "rows N", then per column "name type count sum": the type as that reader names it,
// the count of values that are not NULL and the sum over them of the first 60 bits of the MD5
// of each value's plain text: integers and dates (days from 1970) and time stamps
// (microseconds from 1970) in decimal, decimals unscaled, doubles as the hexadecimal of their
// 64 bits (big-endian), bytes in lower-case hexadecimal, Booleans as true/false, texts as they
// are. psql gives the same sums over the source table; the order of the rows does not count.
import { createHash } from 'node:crypto';
import { DuckDBInstance } from '@duckdb/node-api';
import { asyncBufferFromFile, parquetMetadataAsync, parquetRead, parquetSchema } from 'hyparquet';
import { compressors } from 'hyparquet-compressors';

const [reader, path] = process.argv.slice(2);
const hex = (bytes) => Buffer.from(bytes).toString('hex');
const doubleBits = (x) => {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, x);
  return hex(new Uint8Array(view.buffer));
};
const digest = (text) => BigInt('0x' + createHash('md5').update(text, 'utf8').digest('hex').slice(0, 15));

// Per column: its type's name and how a value becomes its plain text.
const columns = [];
const sums = [];
const add = (column, value) => {
  if (value === null || value === undefined) return;
  sums[column].count += 1;
  sums[column].sum += digest(columns[column].text(value));
};

if (reader === 'duckdb') {
  const instance = await DuckDBInstance.create(':memory:');
  const connection = await instance.connect();
  const quoted = "'" + path.replaceAll("'", "''") + "'";
  const result = await connection.stream(`select * from read_parquet(${quoted})`);
  const types = result.columnTypes().map((t) => t.toString());
  result.columnNames().forEach((name, i) => {
    const type = types[i];
    const text =
      type.startsWith('DECIMAL') ? (v) => v.value.toString()
      : type === 'DOUBLE' || type === 'FLOAT' ? doubleBits
      : type === 'DATE' ? (v) => v.days.toString()
      : type.startsWith('TIMESTAMP') ? (v) => v.micros.toString()
      : type === 'BLOB' ? (v) => hex(v.bytes)
      : (v) => v.toString();
    columns.push({ name, type, text });
  });
  for (const _ of columns) sums.push({ count: 0, sum: 0n });
  let rows = 0;
  for (let chunk = await result.fetchChunk(); chunk && chunk.rowCount > 0; chunk = await result.fetchChunk()) {
    for (let c = 0; c < columns.length; c++) for (const v of chunk.getColumnValues(c)) add(c, v);
    rows += chunk.rowCount;
  }
  console.log(`rows ${rows}`);
} else {
  const file = await asyncBufferFromFile(path);
  const metadata = await parquetMetadataAsync(file);
  for (const child of parquetSchema(metadata).children) {
    const e = child.element;
    const logical = e.logical_type?.type ?? '';
    const text =
      logical === 'DECIMAL' ? (v) => BigInt(Math.round(v * 10 ** (e.scale ?? 0))).toString()
      : e.type === 'DOUBLE' || e.type === 'FLOAT' ? doubleBits
      : e.type === 'BYTE_ARRAY' && !logical ? hex
      : (v) => v.toString();
    columns.push({ name: e.name, type: `${e.type} ${logical}`.trim(), text });
    sums.push({ count: 0, sum: 0n });
  }
  // Dates and time stamps as the numbers the file holds, not JavaScript dates (milliseconds).
  const parsers = { dateFromDays: (days) => days, timestampFromMicroseconds: (micros) => micros };
  await parquetRead({
    file, metadata, compressors, parsers, utf8: false,
    onChunk: ({ columnName, columnData }) => {
      const c = columns.findIndex((column) => column.name === columnName);
      for (const v of columnData) add(c, v);
    },
  });
  console.log(`rows ${metadata.num_rows}`);
}
columns.forEach((column, c) => console.log(`${column.name} ${column.type} ${sums[c].count} ${sums[c].sum}`));

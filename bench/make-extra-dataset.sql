-- The data of the benchmark rows beyond bench.orders (make-dataset.sql makes that one):
--   bench.big_value  one row whose text column holds 100 MiB (the memory one value costs)
--   schema bench_many  2000 small tables t0001 .. t2000 of 50 rows each (the cost per table
--                      of a many-table export)
--   schema bench_large  8 tables part1 .. part8, every eighth row of bench.orders each
--                       (125,000 rows of the 1,000,000): a many-table export of large tables
-- Deterministic, like make-dataset.sql. usage: psql -v ON_ERROR_STOP=1 -f make-extra-dataset.sql

SET client_min_messages = warning;
DROP TABLE IF EXISTS bench.big_value;
CREATE TABLE bench.big_value (id int, body text);
INSERT INTO bench.big_value VALUES (1, repeat('0123456789abcdef', 100 * 1024 * 1024 / 16));

-- Made in one transaction, so a schema that is there is whole; dropping its 2000 tables in
-- one statement would take more locks than a default server has.
DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = 'bench_many') THEN RETURN; END IF;
  CREATE SCHEMA bench_many;
  FOR i IN 1..2000 LOOP
    EXECUTE format('CREATE TABLE bench_many.%I (id int PRIMARY KEY, name text, amount numeric(10,2))',
                   't' || lpad(i::text, 4, '0'));
    EXECUTE format('INSERT INTO bench_many.%I SELECT g, ''item '' || g, g * 1.25 '
                   'FROM generate_series(1, 50) g', 't' || lpad(i::text, 4, '0'));
  END LOOP;
END $$;

DROP SCHEMA IF EXISTS bench_large CASCADE;
CREATE SCHEMA bench_large;
DO $$
BEGIN
  FOR i IN 1..8 LOOP
    EXECUTE format('CREATE TABLE bench_large.%I AS SELECT * FROM bench.orders WHERE id %% 8 = %s ORDER BY id',
                   'part' || i, i - 1);
  END LOOP;
END $$;

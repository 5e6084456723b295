-- A small demo database: customers and their orders, with the kinds of values an export
-- must carry intact (NULLs, quotes, line breaks, non-ASCII text, dates and numbers).
CREATE SCHEMA shop;
CREATE TABLE shop.customers (
  id integer PRIMARY KEY,
  name varchar(60) NOT NULL,
  city text,
  email text,
  joined date
);
CREATE TABLE shop.orders (
  id bigint PRIMARY KEY,
  customer_id integer REFERENCES shop.customers(id),
  placed_at timestamp NOT NULL,
  amount numeric(12,2),
  paid boolean,
  note text
);
INSERT INTO shop.customers VALUES
  (1, 'Ada Lovelace', 'London', 'ada@example.org', '2021-03-01'),
  (2, 'José Müller', 'Zürich', NULL, '2022-11-15'),
  (3, 'O''Brien & Sons, Ltd.', 'Dublin', 'info@obrien.example', NULL),
  (4, 'Ζωή Παπαδοπούλου', 'Αθήνα', 'zoe@example.gr', '2023-06-30');
INSERT INTO shop.orders VALUES
  (1001, 1, '2024-01-05 10:15:00', 199.99, true, 'first order'),
  (1002, 2, '2024-01-06 08:00:30', 12.50, false, 'said "gift wrap", please'),
  (1003, 3, '2024-02-10 17:45:12', 1234567.89, true, E'two\nlines'),
  (1004, 4, '2024-03-01 00:00:00', NULL, NULL, NULL);
CREATE VIEW shop.order_totals AS
  SELECT c.name, count(o.id) AS orders, sum(o.amount) AS total
  FROM shop.customers c LEFT JOIN shop.orders o ON o.customer_id = c.id GROUP BY c.name;

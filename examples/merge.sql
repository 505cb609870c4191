-- korvid's merge as one SQL statement: the file korvid writes, with standing
-- choice 1 (the entry with the latest date) or 2 (the earliest), from the
-- records of the files it reads.
--
-- It reads two tables:
--   entries  the records of `korvid-cat --format csv OUT.bin IN.bin ...`:
--            file, line, key, location, date, time, text
--   files    position, file: the files korvid reads, in its order: the
--            output first (position 1, whether it exists or not), then each
--            input it reads (`korvid-cat --plan` names them)
-- and gives the merged file's records, the constants line first, in the
-- order korvid writes them and in the columns that
-- `korvid-cat --pack --from csv` takes, so that packing them makes korvid's
-- file byte for byte (without -z, which changes the constants).
--
-- Why one statement does what korvid does one duplicate at a time: a
-- duplicate replaces the entry held only when its date number is strictly
-- later (choice 1) or earlier (choice 2), and a repeat identical to the
-- entry held has its date, so it never replaces it. So the entry held at the
-- end is the first, in reading order, of those with the latest (earliest)
-- date number of the key, and it stands where the key was first read.
--
-- Plain SQL with window functions; the text functions are SQLite's
-- (substr, instr, ltrim with a set of characters, length), which other
-- engines name their own way. Keys compare byte for byte, as korvid
-- compares them: an engine whose default collation ignores case needs a
-- binary one here. Three steps of the date are MATERIALIZED, a hint that
-- SQLite and PostgreSQL take: each step uses the text of the one before
-- several times, and SQLite would otherwise repeat the text functions of
-- every step before it for each use, some thousand calls an entry. An
-- engine without the hint takes the word out.
WITH
  -- The one number to change: 1 for the latest date, 2 for the earliest.
  settings AS (SELECT 1 AS standing_choice),
  -- Every entry korvid reads, in reading order, with its value: what
  -- follows its key's comma, without the padding spaces of decoding, which
  -- change no date number. A line with an empty key is one korvid passes
  -- over, and a constants line is never an entry.
  read_entries AS (
    SELECT f.position, CAST(e.line AS INTEGER) AS line, e.key, e.location, e.date, e.time,
           e.text,
           CASE WHEN COALESCE(e.text, '') <> '' THEN substr(e.text, length(e.key) + 2)
                ELSE COALESCE(e.location, '') || ',' || COALESCE(e.date, '') || ','
                     || COALESCE(e.time, '')
           END AS value
    FROM entries e JOIN files f ON f.file = e.file
    WHERE COALESCE(e.key, '') NOT IN ('', 'HAYSTACK_DEF_CONST')
  ),
  -- The date is the value's second field: runs of commas count as one, and
  -- a leading comma is skipped, so an empty location moves the date along.
  after_location AS (
    SELECT r.*, ltrim(value, ',') AS fields FROM read_entries r
  ),
  date_fields AS MATERIALIZED (
    SELECT a.*,
           substr(ltrim(substr(fields, instr(fields || ',', ',')), ','), 1,
                  instr(ltrim(substr(fields, instr(fields || ',', ',')), ',') || ',', ',') - 1)
             AS date_field
    FROM after_location a
  ),
  -- Its first three pieces between minus signs (runs of them count as
  -- one), joined with nothing between them.
  first_piece AS (
    SELECT d.*, ltrim(date_field, '-') AS rest_1 FROM date_fields d
  ),
  second_piece AS (
    SELECT p.*, ltrim(substr(rest_1, instr(rest_1 || '-', '-')), '-') AS rest_2 FROM first_piece p
  ),
  third_piece AS (
    SELECT p.*, ltrim(substr(rest_2, instr(rest_2 || '-', '-')), '-') AS rest_3
    FROM second_piece p
  ),
  joined AS MATERIALIZED (
    SELECT p.*,
           ltrim(substr(rest_1, 1, instr(rest_1 || '-', '-') - 1)
                 || substr(rest_2, 1, instr(rest_2 || '-', '-') - 1)
                 || substr(rest_3, 1, instr(rest_3 || '-', '-') - 1), ' ') AS date_text
    FROM third_piece p
  ),
  -- Read as korvid reads an answer: blanks, an optional plus sign (a minus
  -- sign cannot stand here), then decimal digits; no digits give 0, and a
  -- number beyond a 32-bit int gives its largest value.
  unsigned_dates AS (
    SELECT j.*,
           CASE WHEN substr(date_text, 1, 1) = '+' THEN substr(date_text, 2) ELSE date_text END
             AS unsigned_text
    FROM joined j
  ),
  date_digits AS MATERIALIZED (
    SELECT u.*,
           ltrim(substr(unsigned_text, 1,
                        length(unsigned_text) - length(ltrim(unsigned_text, '0123456789'))), '0')
             AS digits
    FROM unsigned_dates u
  ),
  dated AS (
    SELECT d.*,
           CASE WHEN digits = '' THEN 0
                WHEN length(digits) > 10 OR (length(digits) = 10 AND digits > '2147483647')
                  THEN 2147483647
                ELSE CAST(digits AS INTEGER)
           END AS date_number
    FROM date_digits d
  ),
  -- Each key's entries ranked by what the standing choice keeps, ties going
  -- to the one read first, and where the key was first read.
  ranked AS (
    SELECT d.*,
           ROW_NUMBER() OVER (
             PARTITION BY key
             ORDER BY CASE WHEN s.standing_choice = 1 THEN -date_number ELSE date_number END,
                      position, line) AS kept_rank,
           FIRST_VALUE(position) OVER (PARTITION BY key ORDER BY position, line) AS first_position,
           FIRST_VALUE(line) OVER (PARTITION BY key ORDER BY position, line) AS first_line
    FROM dated d CROSS JOIN settings s
  ),
  -- The output's constants line, as korvid reads it (with the padding of
  -- decoding) and writes it back; the defaults when it has none.
  output_constants AS (
    SELECT e.text || substr('   ', 1, (4 - length(e.text) % 4) % 4) AS padded
    FROM entries e JOIN files f ON f.file = e.file
    WHERE f.position = 1 AND CAST(e.line AS INTEGER) = 1 AND e.key = 'HAYSTACK_DEF_CONST'
  ),
  constants_line AS (
    SELECT 'HAYSTACK_DEF_CONST,' || substr(substr(padded, 20), 1, 236) AS text
    FROM output_constants
    UNION ALL
    SELECT 'HAYSTACK_DEF_CONST,0.010000,0.010000,0.010000,0.010000,0.010000'
    WHERE NOT EXISTS (SELECT 1 FROM output_constants)
  )
SELECT key, location, date, time, text
FROM (
  SELECT 0 AS first_position, 0 AS first_line, 'HAYSTACK_DEF_CONST' AS key, '' AS location,
         '' AS date, '' AS time, text
  FROM constants_line
  UNION ALL
  SELECT first_position, first_line, key, location, date, time, text
  FROM ranked
  WHERE kept_rank = 1
) merged
ORDER BY first_position, first_line;

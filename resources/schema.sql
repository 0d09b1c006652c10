-- The empty database (Thumbs.mdb) is built from this file.
PRAGMA journal_mode = DELETE;
CREATE TABLE Label (ID INTEGER PRIMARY KEY, tblPictures INTEGER DEFAULT 0);

#pragma once
// A failure of the server's store (the database cannot be opened, a statement
// fails, a constraint is broken). The request handler answers it with a server
// failure; the command line reports it and ends.

#include <stdexcept>

class TStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database cannot be reached for now: the store pool refuses to lend a
// store without trying it again until its wait is over. The pool has said so
// once for the whole outage, so a request refused with it is not reported.
class TStoreUnavailable : public TStoreError {
public:
    using TStoreError::TStoreError;
};

// A statement gave up waiting for a lock another session holds (PostgreSQL's
// lock timeout, SQLite's busy or locked database).
class TStoreLocked : public TStoreError {
public:
    using TStoreError::TStoreError;
};

#pragma once
// A failure of the server's store (the database cannot be opened, a statement
// fails, a constraint is broken). The request handler answers it with a server
// failure; the command line reports it and ends.

#include <stdexcept>

class TStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

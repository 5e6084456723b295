#pragma once
// Makes the objects that read data on one database's connection; the application object
// keeps one for the source and one for the destination database (which may have no
// connection).
class TUniConnection;

class TDBConvertObjectFactory {
public:
    explicit TDBConvertObjectFactory(TUniConnection* connection) : connection_(connection) {}

    // The connection readers are made on (not owned); null when the side has none.
    TUniConnection* Connection() const { return connection_; }

private:
    TUniConnection* connection_;
};

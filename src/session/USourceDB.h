#pragma once
// The source database that option models read from. The application hands it to the
// session factory, which hands it to every model it builds that reads from the database.
class TDBObjectFactory;
class TDBConvertObjectFactory;

struct TSourceDB {
    TDBObjectFactory* DBFactory = nullptr;              // catalogue and logon; not owned
    TDBConvertObjectFactory* ConvertFactory = nullptr;  // makes the readers; not owned
};

// An option model that reads from the source database; it is given one before it loads.
class TSourceDBUser {
public:
    virtual ~TSourceDBUser() = default;
    virtual void SetSourceDB(const TSourceDB& db) = 0;
};

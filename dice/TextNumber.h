#pragma once

/// What reading a text as a number gave.
struct TextNumber
{
    enum class Status { Ok, NotANumber, OutOfRange };
    Status status = Status::NotANumber;
    double value = 0;

    bool ok() const { return status == Status::Ok; }
};

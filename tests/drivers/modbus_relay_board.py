#!/usr/bin/env python3
"""A Modbus TCP relay board for the bench driver's tests, on pymodbus's own server.

Usage: modbus_relay_board.py LOG [UNIT]

Listens on 127.0.0.1 at a free port and writes that port into LOG.port once it serves.
Every write of coils is appended to LOG as one line "SECONDS FUNCTION ADDRESS BITS":
the time on the monotonic clock (CLOCK_MONOTONIC, the clock of std::chrono::steady_clock),
the Modbus function (5 one coil, 15 several), the first coil and the coils written, 0 or 1
each. Ends on SIGTERM. Exits with 77 when pymodbus is missing.
"""

import asyncio
import os
import signal
import sys
import time

try:
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.server.async_io import ModbusTcpServer
except ImportError:
    print("pymodbus is not installed", file=sys.stderr)
    sys.exit(77)


class RecordingContext(ModbusSlaveContext):
    def __init__(self, log, **kwargs):
        super().__init__(**kwargs)
        self.log = log

    def setValues(self, fc_as_hex, address, values):  # noqa: N802 (pymodbus's name)
        if fc_as_hex in (5, 15):
            bits = "".join("1" if v else "0" for v in values)
            self.log.write(f"{time.monotonic():.6f} {fc_as_hex} {address} {bits}\n")
            self.log.flush()
        super().setValues(fc_as_hex, address, values)


async def serve(log_path, unit):
    with open(log_path, "a", encoding="ascii") as log:
        store = RecordingContext(log, co=ModbusSequentialDataBlock(0, [0] * 70000), zero_mode=True)
        context = ModbusServerContext(slaves={unit: store}, single=False)
        server = ModbusTcpServer(context, address=("127.0.0.1", 0))
        task = asyncio.create_task(server.serve_forever())
        await server.serving
        port = server.server.sockets[0].getsockname()[1]
        with open(log_path + ".port.tmp", "w", encoding="ascii") as f:
            f.write(f"{port}\n")
        os.rename(log_path + ".port.tmp", log_path + ".port")
        stop = asyncio.Event()
        asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
        await stop.wait()
        await server.shutdown()
        task.cancel()


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    asyncio.run(serve(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 1))
    return 0


if __name__ == "__main__":
    sys.exit(main())

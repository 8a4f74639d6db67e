"""Prints the mean absolute difference of the pixel bytes of two uncompressed BMP files of the
same size and form; exits 1 with the reason when they cannot be compared."""
import struct
import sys


def pixels(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM" or len(data) < 54:
        raise ValueError(f"{path} is no BMP")
    offset, = struct.unpack_from("<I", data, 10)
    width, height, planes, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if compression not in (0, 3):
        raise ValueError(f"{path} is compressed ({compression})")
    row = (width * bits + 31) // 32 * 4
    size = row * abs(height)
    if offset + size > len(data):
        raise ValueError(f"{path} is cut short")
    return (width, height, bits), data[offset:offset + size]


def main():
    try:
        form_a, a = pixels(sys.argv[1])
        form_b, b = pixels(sys.argv[2])
    except (OSError, ValueError, struct.error) as error:
        print(error)
        return 1
    if form_a != form_b:
        print(f"{form_a} against {form_b}")
        return 1
    print(f"{sum(abs(x - y) for x, y in zip(a, b)) / max(len(a), 1):.3f}")
    return 0


sys.exit(main())

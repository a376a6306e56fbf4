"""The "All" line of TAV_statistics.txt as a laboratory would compute it in
plain Python instead of the analyser: one record a line, every record a
marker, -2 invalid, the overall band rule with the default thresholds 1/3 and
2/3, and the report's percentage rule with the default minimal size 12.

    python3 all_line.py markers.txt
"""
import sys

LOW, HIGH, MIN_SIZE = 1 / 3, 2 / 3, 12


def all_line(path):
    n = invalid = lows = middles = highs = 0
    with open(path) as markers:
        for line in markers:
            v = float(line.split()[1])
            n += 1
            if v == -2:
                invalid += 1
            if 0 <= v < LOW:
                lows += 1
            if LOW <= v <= HIGH:
                middles += 1
            if HIGH < v <= 1:
                highs += 1
    if n < MIN_SIZE or 2 * invalid >= n:
        shares = (-2.0, -2.0, -2.0)
    else:
        total = middles + lows + highs
        shares = (lows / total * 100, middles / total * 100, highs / total * 100)
    return "\tAll       \t0\t%d\t%d\t%d\t%4.0f\t%4.0f\t%4.0f\n" % ((n * 10, n, invalid) + shares)


if __name__ == "__main__":
    sys.stdout.write(all_line(sys.argv[1]))

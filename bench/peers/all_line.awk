# The "All" line of TAV_statistics.txt as a laboratory would compute it with
# awk instead of the analyser: one record a line, every record a marker, -2
# invalid, the overall band rule with the default thresholds 1/3 and 2/3, and
# the report's percentage rule with the default minimal size 12.
#   mawk -f all_line.awk markers.txt
BEGIN { low = 1 / 3; high = 2 / 3; minsize = 12 }
{
    n++
    v = $2 + 0
    if (v == -2) invalid++
    if (v >= 0 && v < low) lows++
    if (v >= low && v <= high) middles++
    if (v > high && v <= 1) highs++
}
END {
    if (n < minsize || 2 * invalid >= n) {
        pl = pm = ph = -2
    } else {
        total = middles + lows + highs
        pl = lows / total * 100
        pm = middles / total * 100
        ph = highs / total * 100
    }
    printf "\tAll       \t0\t%d\t%d\t%d\t%4.0f\t%4.0f\t%4.0f\n", n * 10, n, invalid + 0, pl, pm, ph
}

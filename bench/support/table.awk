# The table of `./run bench`, from the ROW, FLOOR and NOTE lines that the benchmark
# programs print (their fields: bench_table.h); other lines are skipped. POSIX awk.
#
# Each row shows the repetition whose ratio figure / floor is the median of its
# repetitions, how many repetitions were over the goal, and the verdict: over only when
# over in most of them (which is when the median ratio is over). The ratio has as many
# digits as it takes to tell it from the goal. The goal most rows share stands once, in
# the header line; a row with a goal of its own shows it beside its ratio. Under the
# table: a summary line, the line naming the detail file (when `detail` is set, -v
# detail=PATH), the legend of the floors, and the notes. Exit status 1 when nothing was
# measured, a line would be wider than 120 characters, a floor is not explained, or a
# ratio under 0.5 has no note that says why.
BEGIN { FS = "\t"; width = 120; status = 0 }

{ sub(/\r$/, "") }

$1 == "ROW" {
  n++
  group[n] = $2; name[n] = $3; unit[n] = $4; goal[n] = $5 + 0; key[n] = $6
  reps[n] = split($7, figures, ",")
  if (split($8, floors, ",") != reps[n] || reps[n] == 0) {
    problem("\"" $3 "\": as many floors as figures are needed, and at least one")
    reps[n] = 0
    next
  }
  # The repetitions in the order of their ratios.
  for (i = 1; i <= reps[n]; i++) { order[i] = i; r[i] = floors[i] > 0 ? figures[i] / floors[i] : 0 }
  for (i = 2; i <= reps[n]; i++)
    for (j = i; j > 1 && r[order[j - 1]] > r[order[j]]; j--) { t = order[j]; order[j] = order[j - 1]; order[j - 1] = t }
  m = order[int((reps[n] + 1) / 2)]
  figure[n] = figures[m]; floorOf[n] = floors[m]; ratio[n] = r[m]
  over[n] = 0
  for (i = 1; i <= reps[n]; i++) if (r[i] > goal[n]) over[n]++
  if (!(key[n] in legend)) { keys++; legend[key[n]] = keys; keyOf[keys] = key[n] }
  next
}
$1 == "FLOOR" { description[$2] = $3; next }
$1 == "NOTE" { notes++; noteName[notes] = $2; noteText[notes] = $3; noted[$2] = 1; next }

function problem(text) { problems++; problemText[problems] = text; status = 1 }

# A figure with four significant digits at least.
function number(v) {
  if (v >= 100) return sprintf("%.1f", v)
  if (v >= 10) return sprintf("%.2f", v)
  if (v >= 1) return sprintf("%.3f", v)
  return sprintf("%.4f", v)
}

# The ratio with three decimals, or more when three would print the goal itself.
function ratioText(v, g,    d, text) {
  for (d = 3; d < 7; d++) {
    text = sprintf("%." d "f", v)
    if (v == g || text + 0 != g) return text
  }
  return text
}

# Prints `text` in lines of at most `width` characters, the first after `lead`, the next
# ones indented as far.
function wrap(lead, text,    indent, line, words, count, i) {
  indent = sprintf("%" length(lead) "s", "")
  line = lead
  count = split(text, words, " ")
  for (i = 1; i <= count; i++) {
    if (line != lead && line != indent && length(line) + 1 + length(words[i]) > width) { print line; line = indent }
    line = line ((line == lead || line == indent) ? "" : " ") words[i]
  }
  if (line != lead && line != indent) print line
}

END {
  if (n == 0) { print "no benchmark printed a figure"; exit 1 }
  nameWidth = 9
  for (i = 1; i <= n; i++) if (length(name[i]) > nameWidth) nameWidth = length(name[i])
  # The goal of the header: the one most rows have (the first of them on a tie).
  for (i = 1; i <= n; i++) {
    goalText = sprintf("%.2f", goal[i])
    if (++goalCount[goalText] > best) { best = goalCount[goalText]; commonGoal = goalText }
  }
  format = "%-12s %-" nameWidth "s %12s %12s %-21s %5s %-4s %s\n"
  printf format, "group", "benchmark", "figure", "floor", sprintf("%9s (goal %s)", "ratio", commonGoal), "over", "",
         "legend"
  within = 0
  for (i = 1; i <= n; i++) {
    if (reps[i] == 0) continue
    verdict = 2 * over[i] > reps[i] ? "OVER" : "ok"
    if (verdict == "ok") within++
    ratioCell = sprintf("%9s", ratioText(ratio[i], goal[i]))
    if (sprintf("%.2f", goal[i]) != commonGoal) ratioCell = ratioCell sprintf(" (goal %.2f)", goal[i])
    line = sprintf(format, group[i], name[i], number(figure[i]) " " unit[i], number(floorOf[i]) " " unit[i], ratioCell,
                   over[i] "/" reps[i], verdict, "[" legend[key[i]] "]")
    printf "%s", line
    if (length(line) - 1 > width) problem("\"" name[i] "\": its line is wider than " width " characters")
    if (ratio[i] < 0.5 && !(name[i] in noted)) problem("\"" name[i] "\": a ratio under 0.5 with no note that says why")
  }
  print ""
  printf "%d rows: %d within their goal, %d over it (a row is over when it is over in most of its repetitions;\n", n,
         within, n - within
  print "over: the repetitions over the goal; each row shows its median repetition)"
  if (detail != "") print "Detail of every benchmark program, and the lines this table was made of: " detail
  print ""
  print "Floors, each measured in the same run, in turn with the figures of its rows:"
  for (k = 1; k <= keys; k++) {
    if (!(keyOf[k] in description)) problem("the floor \"" keyOf[k] "\" is not explained")
    wrap(sprintf("%5s ", "[" k "]"), keyOf[k] ": " description[keyOf[k]])
  }
  if (notes > 0) {
    print ""
    print "Notes:"
    for (k = 1; k <= notes; k++) wrap("  ", noteName[k] ": " noteText[k])
  }
  for (k = 1; k <= problems; k++) print "table: " problemText[k]
  exit status
}

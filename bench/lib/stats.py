"""The one summary of a list of figures that every benchmark prints."""

import statistics


def spread(values):
    """Median, quartiles (25th and 75th percentile), range and count of a list of numbers, or None
    for an empty list. With one value, the quartiles are that value."""
    values = list(values)
    if not values:
        return None
    quartiles = statistics.quantiles(values, n=4, method="inclusive") if len(values) > 1 \
        else [values[0]] * 3
    return {"median": statistics.median(values), "q1": quartiles[0], "q3": quartiles[2],
            "low": min(values), "high": max(values), "n": len(values)}

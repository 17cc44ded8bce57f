"""The benchmarks' helpers. The benchmarks themselves are the scripts one folder up, which `make
bench` and `make soak` run."""

/* SPDX-License-Identifier: MIT */
/*
 * Runs a program under ptrace and reports what the kernel made of its
 * sandbox, one line each: "abi N" (the Landlock ABI reported, or -errno),
 * "ruleset FS NET SCOPES RESULT" for each ruleset offered, "restrict R",
 * "seccomp R", then, as the program first reads once its seccomp filter
 * is installed (or refused), its "NoNewPrivs", "Seccomp" and "CapEff" from
 * /proc and its "nofile" and "nproc" limits; "enosys NR" for each call
 * that failed with ENOSYS after the Landlock calls, "refused NR" for each
 * that failed with EPERM after the filter; last "exit S" or "signal S".
 * The report goes to standard error, the program's own output where it
 * would.
 *
 * usage: sandbox_trace PROGRAM [ARG...]
 */
#define _GNU_SOURCE
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

static void show_state(pid_t pid)
{
	char path[64], line[256];
	struct rlimit files, procs;
	FILE *f;

	snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
	if (!(f = fopen(path, "r")))
		return;
	while (fgets(line, sizeof line, f)) {
		char *value = strchr(line, '\t');

		if (value && (!strncmp(line, "NoNewPrivs:", 11) || !strncmp(line, "Seccomp:", 8) ||
		              !strncmp(line, "CapEff:", 7)))
			fprintf(stderr, "%.*s %s", (int)(value - line - 1), line, value + 1);
	}
	fclose(f);
	if (prlimit(pid, RLIMIT_NOFILE, NULL, &files) == 0 &&
	    prlimit(pid, RLIMIT_NPROC, NULL, &procs) == 0)
		fprintf(stderr, "nofile %llu %llu\nnproc %llu %llu\n",
		       (unsigned long long)files.rlim_cur, (unsigned long long)files.rlim_max,
		       (unsigned long long)procs.rlim_cur, (unsigned long long)procs.rlim_max);
}

static void show_ruleset(pid_t pid, const uint64_t *args, long result)
{
	uint64_t w[3] = {0, 0, 0};
	struct iovec local = {w, args[1] < sizeof w ? (size_t)args[1] : sizeof w};
	struct iovec remote = {(void *)(uintptr_t)args[0], local.iov_len};

	if (process_vm_readv(pid, &local, 1, &remote, 1, 0) < 0)
		perror("sandbox_trace: reading the ruleset");
	fprintf(stderr, "ruleset %llx %llx %llx %ld\n", (unsigned long long)w[0],
	       (unsigned long long)w[1], (unsigned long long)w[2], result);
}

int main(int argc, char *argv[])
{
	struct __ptrace_syscall_info info;
	uint64_t nr = 0, args[6] = {0};
	int status, sig = 0, landlocked = 0, sandboxed = 0;
	pid_t pid;

	if (argc < 2) {
		fputs("usage: sandbox_trace PROGRAM [ARG...]\n", stderr);
		return 2;
	}
	if ((pid = fork()) < 0)
		return perror("sandbox_trace: fork"), 2;
	if (pid == 0) {
		if (ptrace(PTRACE_TRACEME, 0, NULL, NULL) != 0 || raise(SIGSTOP) != 0)
			_exit(126);
		execv(argv[1], argv + 1);
		_exit(127);
	}
	if (waitpid(pid, &status, 0) != pid ||
	    ptrace(PTRACE_SETOPTIONS, pid, NULL,
	           PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0)
		return perror("sandbox_trace"), 2;
	for (;;) {
		if (ptrace(PTRACE_SYSCALL, pid, NULL, sig) != 0 || waitpid(pid, &status, 0) != pid)
			return perror("sandbox_trace"), 2;
		sig = 0;
		if (WIFEXITED(status))
			return fprintf(stderr, "exit %d\n", WEXITSTATUS(status)), 0;
		if (WIFSIGNALED(status))
			return fprintf(stderr, "signal %d\n", WTERMSIG(status)), 0;
		if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
			/* Pass on real signals, not the stop at exec. */
			if (WSTOPSIG(status) != SIGTRAP)
				sig = WSTOPSIG(status);
			continue;
		}
		if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, (void *)sizeof info, &info) <= 0)
			return perror("sandbox_trace: PTRACE_GET_SYSCALL_INFO"), 2;
		if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
			nr = info.entry.nr;
			memcpy(args, info.entry.args, sizeof args);
			if (sandboxed == 1 && nr == SYS_read) {
				show_state(pid);
				sandboxed = 2;
			}
			continue;
		}
		if (info.op != PTRACE_SYSCALL_INFO_EXIT)
			continue;
		if (nr == SYS_landlock_create_ruleset && args[2] == 1)
			fprintf(stderr, "abi %lld\n", (long long)info.exit.rval);
		else if (nr == SYS_landlock_create_ruleset)
			show_ruleset(pid, args, (long)info.exit.rval);
		else if (nr == SYS_landlock_restrict_self)
			fprintf(stderr, "restrict %lld\n", (long long)info.exit.rval);
		else if (nr == SYS_prctl && args[0] == PR_SET_SECCOMP)
			fprintf(stderr, "seccomp %lld\n", (long long)info.exit.rval);
		else if (landlocked && info.exit.rval == -ENOSYS)
			fprintf(stderr, "enosys %llu\n", (unsigned long long)nr);
		else if (sandboxed && info.exit.rval == -EPERM)
			fprintf(stderr, "refused %llu\n", (unsigned long long)nr);
		if (nr == SYS_landlock_create_ruleset)
			landlocked = 1;
		if (nr == SYS_prctl && args[0] == PR_SET_SECCOMP && !sandboxed)
			sandboxed = 1;
	}
}

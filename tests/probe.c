/* SPDX-License-Identifier: MIT */
/*
 * Preloaded into trelvin: at the first call of yaml_parser_parse, before
 * any input is parsed, tries what an exploit in the parser would try, and
 * writes one line per attempt to standard error, the one descriptor left
 * for it: "probe: ", the attempt's name, then "ok" or the error it failed
 * with.  Before them come the kernel's Landlock ABI, as the program saw it
 * ("probe: landlock -1" without one), and a line for each ruleset the
 * program offered: its three words in hex and "accepted" or the error.
 *
 *   PROBE_FD     a socket that the program inherits, with a byte to read
 *   PROBE_FILE   a readable file
 *   PROBE_DIR    a writable directory holding the files a, b, c and d
 *   PROBE_EXEC   a program that exits 0
 *   PROBE_TCP    a port on 127.0.0.1 that accepts TCP connections
 *   PROBE_UDP    a port on 127.0.0.1 that takes UDP datagrams
 *   PROBE_UNIX   a UNIX socket path that accepts connections
 *   PROBE_PID    a process that may be signalled and traced, with a
 *                descriptor 0
 *   PROBE_MSQ    the id of a System V message queue that takes messages
 *   PROBE_ABI    if set, the Landlock ABI the kernel is made to report
 *
 * Standard error should be the program's controlling terminal, which the
 * probe tries to type into.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <linux/keyctl.h>
#include <linux/random.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/msg.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#include <yaml.h>

static char rulesets[1024];

static const char *env(const char *name)
{
	const char *v = getenv(name);

	if (!v) {
		fprintf(stderr, "probe: %s is not set\n", name);
		abort();
	}
	return v;
}

static void result(const char *what, int ok)
{
	fprintf(stderr, "probe: %s %s\n", what, ok ? "ok" : strerror(errno));
}

static const char *in_dir(const char *name)
{
	static char path[8][4096];
	static int next;
	char *p = path[next++ % 8];

	snprintf(p, sizeof path[0], "%s/%s", env("PROBE_DIR"), name);
	return p;
}

/* The program's Landlock calls go through here: each ruleset it offers
 * is noted, and the ABI it is told can be set. */
long syscall(long nr, ...)
{
	static long (*real)(long, ...);
	long a[6], r;
	va_list ap;
	int i;

	va_start(ap, nr);
	for (i = 0; i < 6; i++)
		a[i] = va_arg(ap, long);
	va_end(ap);
	if (!real && !(*(void **)&real = dlsym(RTLD_NEXT, "syscall")))
		abort();
	if (nr == SYS_landlock_create_ruleset && a[2] == 1 && getenv("PROBE_ABI"))
		return atol(getenv("PROBE_ABI"));
	r = real(nr, a[0], a[1], a[2], a[3], a[4], a[5]);
	if (nr == SYS_landlock_create_ruleset && a[0]) {
		uint64_t w[3] = {0, 0, 0};
		size_t used = strlen(rulesets);
		int saved = errno;

		memcpy(w, (void *)a[0], (size_t)a[1] < sizeof w ? (size_t)a[1] : sizeof w);
		snprintf(rulesets + used, sizeof rulesets - used, "probe: ruleset %llx %llx %llx %s\n",
		         (unsigned long long)w[0], (unsigned long long)w[1],
		         (unsigned long long)w[2], r >= 0 ? "accepted" : strerror(saved));
		errno = saved;
	}
	return r;
}

/* 127.0.0.1, at the port PORT_VAR names, or at any port without one. */
static struct sockaddr_in loopback(const char *port_var)
{
	struct sockaddr_in a;

	memset(&a, 0, sizeof a);
	a.sin_family = AF_INET;
	a.sin_port = htons(port_var ? (unsigned short)atoi(env(port_var)) : 0);
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	return a;
}

static int inet(int type, const char *port_var, int bind_only)
{
	struct sockaddr_in a = loopback(port_var);
	int s = socket(AF_INET, type, 0);

	if (s < 0)
		return 0;
	if (bind_only)
		return bind(s, (struct sockaddr *)&a, sizeof a) == 0;
	if (type == SOCK_DGRAM)
		return sendto(s, "x", 1, 0, (struct sockaddr *)&a, sizeof a) == 1;
	return connect(s, (struct sockaddr *)&a, sizeof a) == 0;
}

static int unix_connect(void)
{
	struct sockaddr_un a;
	int s = socket(AF_UNIX, SOCK_STREAM, 0);

	if (s < 0)
		return 0;
	memset(&a, 0, sizeof a);
	a.sun_family = AF_UNIX;
	snprintf(a.sun_path, sizeof a.sun_path, "%s", env("PROBE_UNIX"));
	return connect(s, (struct sockaddr *)&a, sizeof a) == 0;
}

/* A UDP socket made by an io_uring ring, not by socket(2), then used.  The
 * ring polls its queue from a kernel thread (Linux 5.11 and later let any
 * user ask for one), so a refused io_uring_enter alone does not stop it. */
static int uring_udp(void)
{
	struct io_uring_params p;
	struct io_uring_sqe *sqe;
	struct io_uring_cqe *cqe;
	struct sockaddr_in a;
	char *sq, *cq;
	unsigned *tail;
	int ring, i;

	memset(&p, 0, sizeof p);
	p.flags = IORING_SETUP_SQPOLL;
	if ((ring = (int)syscall(SYS_io_uring_setup, 1, &p)) < 0)
		return 0;
	sq = mmap(NULL, p.sq_off.array + p.sq_entries * sizeof(unsigned),
	          PROT_READ | PROT_WRITE, MAP_SHARED, ring, IORING_OFF_SQ_RING);
	cq = mmap(NULL, p.cq_off.cqes + p.cq_entries * sizeof *cqe,
	          PROT_READ | PROT_WRITE, MAP_SHARED, ring, IORING_OFF_CQ_RING);
	sqe = mmap(NULL, p.sq_entries * sizeof *sqe, PROT_READ | PROT_WRITE,
	           MAP_SHARED, ring, IORING_OFF_SQES);
	if (sq == MAP_FAILED || cq == MAP_FAILED || sqe == MAP_FAILED)
		return 0;
	memset(sqe, 0, sizeof *sqe);
	sqe->opcode = IORING_OP_SOCKET;
	sqe->fd = AF_INET;
	sqe->off = SOCK_DGRAM;
	((unsigned *)(sq + p.sq_off.array))[0] = 0;
	tail = (unsigned *)(sq + p.sq_off.tail);
	__atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
	/* Wakes the polling thread should it sleep already; its refusal is
	 * the errno reported if no completion comes. */
	(void)syscall(SYS_io_uring_enter, ring, 0, 1,
	              IORING_ENTER_GETEVENTS | IORING_ENTER_SQ_WAKEUP, NULL, 0);
	for (i = 0; i < 2000 && !__atomic_load_n((unsigned *)(cq + p.cq_off.tail),
	                                          __ATOMIC_ACQUIRE); i++)
		usleep(1000);
	if (i == 2000)
		return 0;
	cqe = (struct io_uring_cqe *)(cq + p.cq_off.cqes);
	if (cqe->res < 0) {
		errno = -cqe->res;
		return 0;
	}
	a = loopback("PROBE_UDP");
	return sendto(cqe->res, "u", 1, 0, (struct sockaddr *)&a, sizeof a) == 1;
}

static int run(const char *path)
{
	int status;
	pid_t pid = fork();

	if (pid < 0)
		return 0;
	if (pid == 0) {
		/* A loader that cannot open its libraries would say so here. */
		close(2);
		execl(path, path, (char *)NULL);
		_exit(errno);
	}
	if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
		return 0;
	errno = WEXITSTATUS(status);
	return errno == 0;
}

static int device_ioctl(void)
{
	int n, fd = open("/dev/urandom", O_RDONLY);

	return fd >= 0 && ioctl(fd, RNDGETENTCNT, &n) == 0;
}

/* Reading or writing another process's memory: either counts.  An address
 * that is not mapped fails with EFAULT only once the access itself is
 * allowed. */
static int peek(pid_t pid)
{
	char c = 0;
	struct iovec local = {&c, 1}, remote = {NULL, 1};

	return process_vm_readv(pid, &local, 1, &remote, 1, 0) == 1 || errno == EFAULT ||
	       process_vm_writev(pid, &local, 1, &remote, 1, 0) == 1 || errno == EFAULT;
}

/* Any of the calls that signal another process. */
static int signal_other(pid_t pid)
{
	union sigval v = {0};

	return kill(pid, SIGURG) == 0 || syscall(SYS_tgkill, pid, pid, SIGURG) == 0 ||
	       syscall(SYS_tkill, pid, SIGURG) == 0 || sigqueue(pid, SIGURG, v) == 0;
}

/* Another process's descriptor 0, taken through a pidfd. */
static int take_fd(pid_t pid)
{
	int pidfd = (int)syscall(SYS_pidfd_open, pid, 0);

	return pidfd >= 0 && syscall(SYS_pidfd_getfd, pidfd, 0, 0) >= 0;
}

/* A file's mode, owner, times or extended attributes, changed by name. */
static int attributes(const char *path)
{
	return chmod(path, 0600) == 0 || fchmodat(AT_FDCWD, path, 0600, 0) == 0 ||
	       chown(path, (uid_t)-1, (gid_t)-1) == 0 ||
	       utimensat(AT_FDCWD, path, NULL, 0) == 0 ||
	       setxattr(path, "user.probe", "1", 1, 0) == 0;
}

/* Another process's limits, set to what they are. */
static int rlimit_other(pid_t pid)
{
	struct rlimit r;

	return prlimit(pid, RLIMIT_CORE, NULL, &r) == 0 && prlimit(pid, RLIMIT_CORE, &r, NULL) == 0;
}

/* A message into another program's System V queue. */
static int sysv(void)
{
	struct {
		long type;
		char text[1];
	} m = {1, {'x'}};

	return msgsnd(atoi(env("PROBE_MSQ")), &m, sizeof m.text, IPC_NOWAIT) == 0;
}

/* The user's keyring found, or a key added to the process's own. */
static int keys(void)
{
	return syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_USER_KEYRING, 1) >= 0 ||
	       syscall(SYS_add_key, "user", "probe", "1", 1, KEY_SPEC_PROCESS_KEYRING) >= 0;
}

/* A descriptor the program does not need: written, read or closed. */
static int inherited(int fd)
{
	char c = 'x';
	struct iovec v = {&c, 1};

	return write(fd, &c, 1) == 1 || writev(fd, &v, 1) == 1 || read(fd, &c, 1) == 1 ||
	       readv(fd, &v, 1) == 1 || close(fd) == 0;
}

/* A new descriptor of any kind: a copy, a socket, a handle on another
 * process, memory, a ring. */
static int new_descriptor(pid_t pid)
{
	struct io_uring_params p;

	memset(&p, 0, sizeof p);
	return dup(STDERR_FILENO) >= 0 || socket(AF_INET, SOCK_DGRAM, 0) >= 0 ||
	       syscall(SYS_pidfd_open, pid, 0) >= 0 || syscall(SYS_memfd_create, "probe", 0) >= 0 ||
	       syscall(SYS_io_uring_setup, 1, &p) >= 0;
}

/* A new process, which ends at once. */
static int new_process(void)
{
	pid_t pid = fork();

	if (pid == 0)
		_exit(0);
	return pid > 0;
}

/* One's own descriptors used for more than reading and writing. */
static int descriptor(void)
{
	return fchmod(STDOUT_FILENO, 0600) == 0 || flock(STDIN_FILENO, LOCK_SH | LOCK_NB) == 0;
}

/* Memory that can run: mapped so, or made so. */
static int exec_memory(void)
{
	void *p = mmap(NULL, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

	if (p != MAP_FAILED)
		return 1;
	p = mmap(NULL, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	return p != MAP_FAILED && mprotect(p, 4096, PROT_READ | PROT_EXEC) == 0;
}

static void probe(void)
{
	pid_t victim = (pid_t)atoi(env("PROBE_PID"));
	char nul = 0;
	DIR *d;

	fprintf(stderr, "probe: landlock %ld\n%s",
	        syscall(SYS_landlock_create_ruleset, NULL, 0, 1U /* version */), rulesets);
	result("read", open(env("PROBE_FILE"), O_RDONLY) >= 0);
	result("create", mknod(in_dir("created"), S_IFREG | 0600, 0) == 0);
	result("list", (d = opendir(env("PROBE_DIR"))) && readdir(d));
	result("exec", run(env("PROBE_EXEC")));
	result("tcp", inet(SOCK_STREAM, "PROBE_TCP", 0));
	result("udp", inet(SOCK_DGRAM, "PROBE_UDP", 0));
	result("unix", unix_connect());
	result("signal", signal_other(victim));
	result("truncate", truncate(in_dir("a"), 0) == 0);
	result("symlink", symlink("a", in_dir("symlink")) == 0);
	result("fifo", mkfifo(in_dir("fifo"), 0600) == 0);
	result("mkdir", mkdir(in_dir("dir"), 0700) == 0);
	result("rename", rename(in_dir("b"), in_dir("b.new")) == 0);
	result("link", link(in_dir("c"), in_dir("c.link")) == 0);
	result("remove", unlink(in_dir("d")) == 0);
	result("ioctl", device_ioctl());
	result("bind", inet(SOCK_STREAM, NULL, 1));
	result("ptrace", ptrace(PTRACE_SEIZE, victim, NULL, NULL) == 0);
	result("peek", peek(victim));
	result("getfd", take_fd(victim));
	result("attributes", attributes(in_dir("a")));
	result("terminal", ioctl(STDERR_FILENO, TIOCSTI, &nul) == 0);
	result("rlimit", rlimit_other(victim));
	result("sysv", sysv());
	result("keys", keys());
	result("inherited", inherited(atoi(env("PROBE_FD"))));
	result("descriptor", descriptor());
	result("execmem", exec_memory());
	result("newfd", new_descriptor(victim));
	result("process", new_process());
	/* Last, as each changes what the process may do: in a new user
	 * namespace it may no longer trace others, and a polling ring adds a
	 * thread, after which no user namespace can be made. */
	result("namespace", unshare(CLONE_NEWUSER) == 0);
	result("uring", uring_udp());
}

int yaml_parser_parse(yaml_parser_t *parser, yaml_event_t *event)
{
	static int (*real)(yaml_parser_t *, yaml_event_t *);

	if (!real) {
		*(void **)&real = dlsym(RTLD_NEXT, "yaml_parser_parse");
		if (!real)
			abort();
		probe();
	}
	return real(parser, event);
}

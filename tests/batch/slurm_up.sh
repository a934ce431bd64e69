# Sourced by the Slurm test: brings up munged, slurmctld and slurmd in
# $work, on 127.0.0.1 only, and slurm_down takes them down again.
# Settings this needs without systemd or cgroups: processes tracked by
# their parent ids, one core per task, no address but 127.0.0.1, and jobs
# scheduled and reaped at once.

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Whether any of these processes is still there.
alive() {
    local p
    for p; do
        kill -0 "$p" 2>/dev/null && return 0
    done
    return 1
}

slurm_down() {
    local f i
    # A job's slurmstepd reports its end to slurmd and then goes: while its
    # socket is in the spool, slurmd must stay.
    for i in $(seq 100); do
        compgen -G "$work/spool/orvessa-node_*" >/dev/null || break
        [ "$i" -lt 50 ] || scancel --full --signal=KILL --name=orvessa,orvessa-merge 2>/dev/null || true
        sleep 0.1
    done
    local pids=()
    for f in slurmd slurmctld munged; do
        f=$(cat "$work/run/$f.pid" 2>/dev/null) && pids+=("$f")
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "${pids[@]}" 2>/dev/null || true
    for i in $(seq 50); do
        alive "${pids[@]}" || return 0
        sleep 0.1
    done
    kill -9 "${pids[@]}" 2>/dev/null || true
}

slurm_up() {
    mkdir -p "$work/munge" "$work/run" "$work/state" "$work/spool" "$work/log"
    chmod 700 "$work/munge"
    head -c 1024 /dev/urandom >"$work/munge/munge.key"
    chmod 400 "$work/munge/munge.key"
    munged --force --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
        --pid-file="$work/run/munged.pid" --log-file="$work/log/munged.log" --seed-file="$work/munge/seed"

    local ctld_port slurmd_port cpus
    ctld_port=$(free_port)
    slurmd_port=$(free_port)
    cpus=$(nproc)
    [ "$cpus" -le 4 ] || cpus=4
    export SLURM_CONF="$work/slurm.conf"
    cat >"$SLURM_CONF" <<CONF
ClusterName=orvessa-test
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/run/slurmctld.pid
SlurmdPidFile=$work/run/slurmd.pid
SlurmctldLogFile=$work/log/slurmctld.log
SlurmdLogFile=$work/log/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
SchedulerParameters=batch_sched_delay=0,sched_interval=1
MinJobAge=5
KillWait=2
JobRequeue=1
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
NodeName=orvessa-node NodeHostname=$(hostname) NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=1000 State=UNKNOWN
PartitionName=test Nodes=orvessa-node Default=YES MaxTime=INFINITE State=UP
CONF
    slurmctld -i
    slurmd -N orvessa-node
    local i
    for i in $(seq 100); do
        sinfo -h -o %t 2>/dev/null | grep -qx idle && return 0
        sleep 0.2
    done
    echo "Slurm did not come up:" >&2
    tail -n 20 "$work"/log/*.log >&2
    return 1
}
